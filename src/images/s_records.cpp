#include "s_records.hpp"

#include "image_formats.hpp"
#include "image_records_internal.hpp"
#include "image_writers.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

using namespace image_records;

namespace {

// The address size of each type of S-record, S0 to S9; S4 is no type.
constexpr std::array<std::size_t, 10> s_address_sizes{2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// Motorola S-records: S0 a header, S1 to S3 data, S5 and S6 the count of
// the data records before them, S7 to S9 the start address, which ends
// the records. Tools write no S7 to S9 for an image without a start
// address, so the records may end without one; a count record, where there
// is one, must still match the data records before it, and no data record
// may follow it. The address size is the widest of the data and end
// records', kept for writing the image back.
class s_records final : public record_reader {
public:
    bool ended() const override { return ended_; }

    std::optional<image_refusal> take(std::string_view line, std::uint64_t number) override
    {
        if (auto wrong = take_line(line, number)) {
            return image_refusal{number, std::move(*wrong)};
        }
        return std::nullopt;
    }

    std::optional<image_refusal> without_end_record() const override { return std::nullopt; }

    std::optional<image_refusal> finish(firmware_image& image) override
    {
        image.format = image_format::s_record;
        image.start_address = start_;
        image.address_bytes = static_cast<unsigned>(address_bytes_);
        image.header = std::move(header_);
        image.layout.data_bytes = data_.longest_record();
        data_.segments_into(image.segments);
        return std::nullopt;
    }

private:
    reason take_line(std::string_view line, std::uint64_t number)
    {
        if (line[0] != 'S') {
            return "not a record: it begins with " + shown(line[0]) + ", not 'S'";
        }
        if (line.size() < 2 || line[1] < '0' || line[1] > '9' || line[1] == '4') {
            return "unknown record type: 'S' followed by " + (line.size() < 2 ? "nothing" : shown(line[1]));
        }
        const auto type = static_cast<std::size_t>(line[1] - '0');
        record_bytes record;
        if (auto wrong = decode_record(line.substr(2), 3, 0, record)) {
            return wrong;
        }
        const std::size_t address_size = s_address_sizes[type];
        if (record.size < address_size + 2) {
            return "a count of " + message_hex(record.bytes[0], 2) + " leaves no room for the " +
                   std::to_string(address_size) + "-byte address and the checksum of an S" + line[1] +
                   " record";
        }
        if (auto wrong = check_sum(record, true)) {
            return wrong;
        }
        return take_record(type, big_endian({record.bytes.data() + 1, address_size}),
                           {record.bytes.data() + 1 + address_size, record.size - 2 - address_size}, number);
    }

    reason take_record(std::size_t type, std::uint64_t address, std::span<const std::uint8_t> data,
                       std::uint64_t number)
    {
        const std::size_t address_size = s_address_sizes[type];
        if (type == 0 && header_line_ != 0) {
            return "a second S0 header record; the first is on line " + std::to_string(header_line_);
        }
        const std::uint64_t limit = std::uint64_t{1} << (8U * address_size);
        if (type >= 1 && type <= 3 && address + data.size() > limit) {
            return "data at " + message_hex(address, 2 * address_size) + " runs past " +
                   message_hex(limit - 1, 2 * address_size);
        }
        if ((type == 5 || type == 6) && address != data_records_) {
            return "record count " + std::to_string(address) + ", but the data records before it number " +
                   std::to_string(data_records_);
        }
        // A count record counts every data record: one after it is not counted.
        if (type >= 1 && type <= 3 && count_line_ != 0) {
            return "a data record after the count record on line " + std::to_string(count_line_);
        }
        if (type == 5 || type == 6) {
            count_line_ = number;
        }
        if (type == 0) {
            header_.assign(data.begin(), data.end());
            header_line_ = number;
            return std::nullopt;
        }
        if (type <= 3) {
            ++data_records_;
            address_bytes_ = std::max(address_bytes_, address_size);
            return data_.add({address, data, number});
        }
        if (type >= 7) {
            start_ = address;
            address_bytes_ = std::max(address_bytes_, address_size);
            ended_ = true;
        }
        return std::nullopt;
    }

    image_collector data_;
    std::vector<std::uint8_t> header_;
    std::uint64_t header_line_ = 0;
    std::uint64_t data_records_ = 0;
    std::uint64_t count_line_ = 0;
    std::size_t address_bytes_ = 0;
    std::optional<std::uint64_t> start_;
    bool ended_ = false;
};

}  // namespace

unsigned s_record_address_bytes(std::uint64_t address)
{
    return address > 0xFFFFFFU ? 4 : address > 0xFFFFU ? 3 : 2;
}

namespace {

// "S<type><count><address><data><checksum>", the checksum the ones'
// complement of the low byte of the sum of count, address and data.
bool put_s_record(const put_bytes& put, std::string_view line_end, unsigned type, unsigned address_bytes,
                  std::uint64_t address, std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, 5> fields{static_cast<std::uint8_t>(address_bytes + data.size() + 1)};
    const auto bytes = big_endian_bytes(address);
    std::copy_n(bytes.end() - address_bytes, address_bytes, fields.begin() + 1);
    return put_record(put, std::string{'S', static_cast<char>('0' + type)}, std::span{fields}.first(address_bytes + 1),
                      data, [](unsigned sum) { return ~sum; }, line_end);
}

}  // namespace

std::unique_ptr<record_reader> s_record_reader()
{
    return std::make_unique<s_records>();
}

unsigned s_record_address_bytes_named_by(std::string_view name)
{
    constexpr std::array<std::pair<std::string_view, unsigned>, 3> endings{{{".s19", 2}, {".s28", 3}, {".s37", 4}}};
    const auto* const found = std::ranges::find_if(
        endings, [name](const auto& ending) { return name_ends_in(name, ending.first); });
    return found != endings.end() ? found->second : 0;
}

unsigned s_record_address_bytes_needed(const firmware_image& image)
{
    const std::uint64_t highest = image.segments.empty() ? 0 : last_address_of(image.segments.back());
    return std::max(s_record_address_bytes(highest), s_record_address_bytes(image.start_address.value_or(0)));
}

bool write_s_records(const firmware_image& image, const file_bytes& read, const put_bytes& put)
{
    if (records_cannot_hold(image)) {
        return false;
    }
    const unsigned address_bytes = std::max(image.address_bytes, s_record_address_bytes_needed(image));
    const std::string_view line_end = image.layout.line_end;
    // The count byte counts the address, the data and the checksum.
    const std::size_t per_record = record_data_bytes(image.layout, 0xFF - address_bytes - 1);
    const auto header = std::span{image.header}.first(std::min<std::size_t>(image.header.size(), 0xFF - 3));
    if (!put_s_record(put, line_end, 0, 2, 0, header)) {
        return false;
    }
    std::uint64_t records = 0;
    const bool written = for_each_piece(image, read, [&](std::uint64_t address, std::span<const std::uint8_t> piece) {
        for (; !piece.empty(); ++records) {
            const std::size_t length = std::min(piece.size(), per_record);
            if (!put_s_record(put, line_end, address_bytes - 1, address_bytes, address, piece.first(length))) {
                return false;
            }
            address += length;
            piece = piece.subspan(length);
        }
        return true;
    });
    if (!written) {
        return false;
    }
    if (records <= 0xFFFFFFU && !put_s_record(put, line_end, records <= 0xFFFFU ? 5 : 6, records <= 0xFFFFU ? 2 : 3, records, {})) {
        return false;
    }
    return !image.start_address || put_s_record(put, line_end, 11 - address_bytes, address_bytes, *image.start_address, {});
}
