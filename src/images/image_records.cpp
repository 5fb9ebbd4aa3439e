#include "image_formats.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <utility>

// The two record formats, Intel HEX and Motorola S-records: each line's
// record checked and taken, the data joined into segments at the end.

namespace {

using reason = std::optional<std::string>;

std::string shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F ? std::string{'\'', c, '\''} : "byte " + image_parts::hex(byte, 2);
}

// Each character's value as a hexadecimal digit, 16 for any other: a table,
// so that a record's digits are checked and read without a branch each.
constexpr std::array<std::uint8_t, 256> digit_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (unsigned digit = 0; digit < 10; ++digit) {
        values.at('0' + digit) = static_cast<std::uint8_t>(digit);
    }
    for (unsigned digit = 0; digit < 6; ++digit) {
        values.at('A' + digit) = static_cast<std::uint8_t>(10 + digit);
        values.at('a' + digit) = static_cast<std::uint8_t>(10 + digit);
    }
    return values;
}();

std::uint8_t digit_value(char c)
{
    return digit_values[static_cast<unsigned char>(c)];
}

// A record's bytes, its length byte first and its checksum last.
struct record_bytes {
    std::array<std::uint8_t, 260> bytes{};
    std::size_t size = 0;
};

// Decodes the hex digits of a record, which begin in `first_column` of its
// line; its length byte says how many bytes follow it, `beyond_length` more
// than its own value.
reason decode_record(std::string_view digits, std::size_t first_column, std::size_t beyond_length,
                     record_bytes& record)
{
    const unsigned not_digits = std::accumulate(digits.begin(), digits.end(), 0U,
                                                [](unsigned seen, char c) { return seen | digit_value(c); });
    for (std::size_t at = 0; (not_digits & 16U) != 0 && at < digits.size(); ++at) {
        if (digit_value(digits[at]) > 15) {
            return shown(digits[at]) + " in column " + std::to_string(first_column + at) +
                   " is not a hexadecimal digit";
        }
    }
    const std::size_t length = digits.size() < 2 ? 0 : digit_value(digits[0]) * 16U + digit_value(digits[1]);
    const std::size_t expected = 2 * (1 + length + beyond_length);
    if (digits.size() != expected) {
        return "the record has " + std::to_string(digits.size()) + " hex digits where its length byte " +
               image_parts::hex(length, 2) + " calls for " + std::to_string(expected);
    }
    record.size = expected / 2;
    for (std::size_t at = 0; at < record.size; ++at) {
        record.bytes[at] =
            static_cast<std::uint8_t>(digit_value(digits[2 * at]) * 16U + digit_value(digits[2 * at + 1]));
    }
    return std::nullopt;
}

// The checksum, the record's last byte: the low byte of the sum of all
// bytes before it, negated or inverted.
reason check_sum(const record_bytes& record, bool inverted_sum)
{
    const unsigned sum = std::accumulate(
        record.bytes.begin(), record.bytes.begin() + static_cast<std::ptrdiff_t>(record.size - 1), 0U);
    const auto wanted = static_cast<std::uint8_t>(inverted_sum ? ~sum : 0U - sum);
    if (record.bytes[record.size - 1] != wanted) {
        return "checksum " + image_parts::hex(record.bytes[record.size - 1], 2) + ", expected " +
               image_parts::hex(wanted, 2);
    }
    return std::nullopt;
}

std::uint64_t big_endian(std::span<const std::uint8_t> bytes)
{
    return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0},
                           [](std::uint64_t value, std::uint8_t byte) { return (value << 8U) | byte; });
}

// Where a record's bytes begin in a run, and its line.
struct record_start {
    std::uint64_t offset = 0;
    std::uint64_t line = 0;
};

// Records at consecutive addresses, with the line of each, so that two
// records that disagree can be named.
struct run {
    std::uint64_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<record_start> starts;

    std::uint64_t end() const { return address + bytes.size(); }
    std::uint64_t line_at(std::uint64_t offset) const
    {
        const auto after =
            std::upper_bound(starts.begin(), starts.end(), offset,
                             [](std::uint64_t at, const record_start& s) { return at < s.offset; });
        return std::prev(after)->line;
    }
};

image_refusal conflict(const run& kept, std::uint64_t kept_offset, const run& added,
                       std::uint64_t added_offset)
{
    std::pair<std::uint64_t, std::uint8_t> one{kept.line_at(kept_offset), kept.bytes[kept_offset]};
    std::pair<std::uint64_t, std::uint8_t> other{added.line_at(added_offset), added.bytes[added_offset]};
    if (other.first < one.first) {
        std::swap(one, other);
    }
    return {other.first, "address " + image_parts::hex(added.address + added_offset, 8) + " has " +
                             image_parts::hex(one.second, 2) + " on line " + std::to_string(one.first) +
                             " and " + image_parts::hex(other.second, 2) + " on line " +
                             std::to_string(other.first)};
}

// Joins `added`, which begins within `kept` or at its end, onto it: the
// bytes they share must agree.
std::optional<image_refusal> join(run& kept, run& added)
{
    const std::uint64_t at = added.address - kept.address;
    const auto shared = static_cast<std::ptrdiff_t>(std::min(kept.end(), added.end()) - added.address);
    const auto differ = std::mismatch(added.bytes.begin(), added.bytes.begin() + shared,
                                      kept.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    if (differ.first != added.bytes.begin() + shared) {
        return conflict(kept, static_cast<std::uint64_t>(differ.second - kept.bytes.begin()), added,
                        static_cast<std::uint64_t>(differ.first - added.bytes.begin()));
    }
    const auto from = static_cast<std::uint64_t>(shared);
    if (from < added.bytes.size()) {
        const std::uint64_t offset = kept.bytes.size() - from;
        kept.starts.push_back({kept.bytes.size(), added.line_at(from)});
        for (const record_start& start : added.starts) {
            if (start.offset > from) {
                kept.starts.push_back({offset + start.offset, start.line});
            }
        }
        kept.bytes.insert(kept.bytes.end(), added.bytes.begin() + shared, added.bytes.end());
    }
    added = run{};
    return std::nullopt;
}

// The data records' bytes, in runs as they come; sorted and joined into
// segments at the end, so that records in any order cost no more than
// sorting them.
class image_collector {
public:
    void add(std::uint64_t address, std::span<const std::uint8_t> data, std::uint64_t line)
    {
        if (data.empty()) {
            return;
        }
        if (runs_.empty() || runs_.back().end() != address) {
            runs_.emplace_back().address = address;
        }
        run& last = runs_.back();
        last.starts.push_back({last.bytes.size(), line});
        last.bytes.insert(last.bytes.end(), data.begin(), data.end());
    }

    std::optional<image_refusal> segments_into(std::vector<image_segment>& segments)
    {
        std::sort(runs_.begin(), runs_.end(), [](const run& a, const run& b) {
            return a.address != b.address ? a.address < b.address : a.starts[0].line < b.starts[0].line;
        });
        std::vector<run> joined;
        for (run& next : runs_) {
            if (joined.empty() || next.address > joined.back().end()) {
                joined.push_back(std::move(next));
            } else if (auto wrong = join(joined.back(), next)) {
                return wrong;
            }
        }
        std::transform(joined.begin(), joined.end(), std::back_inserter(segments), [](run& whole) {
            return image_segment{whole.address, whole.bytes.size(), std::move(whole.bytes), 0};
        });
        return std::nullopt;
    }

private:
    std::vector<run> runs_;
};

// Intel HEX: data records at an offset from a base that the extended
// address records set. A record that crosses 64 KiB goes on at the next
// address, as linkers mean it, rather than wrapping within its segment.
class hex_records final : public image_parts::record_reader {
public:
    bool ended() const override { return ended_; }

    std::optional<image_refusal> take(std::string_view line, std::uint64_t number) override
    {
        record_bytes record;
        reason wrong = line[0] != ':' ? "not a record: it begins with " + shown(line[0]) + ", not ':'"
                                      : decode_record(line.substr(1), 2, 4, record);
        if (!wrong) {
            wrong = check_sum(record, false);
        }
        if (!wrong) {
            wrong = take_record({record.bytes.data() + 4, record.size - 5}, record.bytes[3],
                                big_endian({record.bytes.data() + 1, 2}), number);
        }
        if (wrong) {
            return image_refusal{number, std::move(*wrong)};
        }
        return std::nullopt;
    }

    // A file cut short at a line end would otherwise pass for a whole one.
    image_refusal missing_end() const override { return {0, "no end-of-file record (type 01)"}; }

    std::optional<image_refusal> finish(firmware_image& image) override
    {
        image.format = image_format::intel_hex;
        image.start_address = start_;
        return data_.segments_into(image.segments);
    }

private:
    reason take_record(std::span<const std::uint8_t> data, std::uint8_t type, std::uint64_t offset,
                       std::uint64_t number)
    {
        constexpr std::array<std::size_t, 6> sizes{0, 0, 2, 4, 2, 4};  // of each type's data; type 00 any
        if (type >= sizes.size()) {
            return "unknown record type " + image_parts::hex(type, 2);
        }
        if (type != 0 && data.size() != sizes[type]) {
            return "a type " + image_parts::hex(type, 2).substr(2) + " record has " +
                   std::to_string(sizes[type]) + " data bytes, this one " + std::to_string(data.size());
        }
        const std::uint64_t value = big_endian(data);
        if (type == 0 && base_ + offset + data.size() > std::uint64_t{1} << 32U) {
            return "data at " + image_parts::hex(base_ + offset, 8) + " runs past 0xFFFFFFFF";
        }
        if (type == 0) {
            data_.add(base_ + offset, data, number);
        } else if (type == 1) {
            ended_ = true;
        } else if (type == 2 || type == 4) {
            base_ = type == 2 ? value << 4U : value << 16U;
        } else if (start_ && *start_ != value) {
            return "start address " + image_parts::hex(value, 8) + " differs from " +
                   image_parts::hex(*start_, 8) + " on line " + std::to_string(start_line_);
        } else {
            start_ = value;
            start_line_ = number;
        }
        return std::nullopt;
    }

    image_collector data_;
    std::uint64_t base_ = 0;
    std::optional<std::uint64_t> start_;
    std::uint64_t start_line_ = 0;
    bool ended_ = false;
};

// The address size of each type of S-record, S0 to S9; S4 is no type.
constexpr std::array<std::size_t, 10> s_address_sizes{2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// Motorola S-records: S0 a header, S1 to S3 data, S5 and S6 the count of
// the data records before them, S7 to S9 the start address, which ends
// the records.
class s_records final : public image_parts::record_reader {
public:
    bool ended() const override { return ended_; }

    std::optional<image_refusal> take(std::string_view line, std::uint64_t number) override
    {
        if (auto wrong = take_line(line, number)) {
            return image_refusal{number, std::move(*wrong)};
        }
        return std::nullopt;
    }

    // A file cut short at a line end would otherwise pass for a whole one.
    image_refusal missing_end() const override { return {0, "no S7, S8 or S9 end record"}; }

    std::optional<image_refusal> finish(firmware_image& image) override
    {
        image.format = image_format::s_record;
        image.start_address = start_;
        image.address_bytes = static_cast<unsigned>(address_bytes_);
        image.header = std::move(header_);
        return data_.segments_into(image.segments);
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
            return "a count of " + image_parts::hex(record.bytes[0], 2) + " leaves no room for the " +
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
            return "data at " + image_parts::hex(address, 2 * address_size) + " runs past " +
                   image_parts::hex(limit - 1, 2 * address_size);
        }
        if ((type == 5 || type == 6) && address != data_records_) {
            return "record count " + std::to_string(address) + ", but the data records before it number " +
                   std::to_string(data_records_);
        }
        if (type == 0) {
            header_.assign(data.begin(), data.end());
            header_line_ = number;
        } else if (type <= 3) {
            data_.add(address, data, number);
            address_bytes_ = std::max(address_bytes_, address_size);
            ++data_records_;
        } else if (type >= 7) {
            start_ = address;
            // Without data records, the end record tells the address size.
            address_bytes_ = address_bytes_ == 0 ? address_size : address_bytes_;
            ended_ = true;
        }
        return std::nullopt;
    }

    image_collector data_;
    std::vector<std::uint8_t> header_;
    std::uint64_t header_line_ = 0;
    std::uint64_t data_records_ = 0;
    std::size_t address_bytes_ = 0;
    std::optional<std::uint64_t> start_;
    bool ended_ = false;
};

}  // namespace

namespace image_parts {

std::unique_ptr<record_reader> hex_record_reader()
{
    return std::make_unique<hex_records>();
}

std::unique_ptr<record_reader> s_record_reader()
{
    return std::make_unique<s_records>();
}

}  // namespace image_parts
