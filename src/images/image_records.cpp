#include "image_formats.hpp"

#include "hex_digits.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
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
std::uint8_t digit_value(char c)
{
    return static_cast<std::uint8_t>(hex_value(c));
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

// Bytes that grow at either end, each growth taking time in proportion to
// the bytes added: where the room before them runs out, as much room again
// as they hold is made, so that records in falling order cost no more than
// records in rising order.
class double_ended_bytes {
public:
    std::size_t size() const { return held_.size() - front_; }
    std::uint8_t operator[](std::size_t at) const { return held_[front_ + at]; }
    std::span<const std::uint8_t> view() const { return std::span{held_}.subspan(front_); }

    void push_back(std::span<const std::uint8_t> added) { held_.insert(held_.end(), added.begin(), added.end()); }

    void push_front(std::span<const std::uint8_t> added)
    {
        if (added.size() > front_) {
            const std::size_t room = std::max(added.size(), size());
            std::vector<std::uint8_t> larger(room + size());
            std::copy(held_.begin() + static_cast<std::ptrdiff_t>(front_), held_.end(),
                      larger.begin() + static_cast<std::ptrdiff_t>(room));
            held_ = std::move(larger);
            front_ = room;
        }
        front_ -= added.size();
        std::copy(added.begin(), added.end(), held_.begin() + static_cast<std::ptrdiff_t>(front_));
    }

    // The bytes, the room before them given up.
    std::vector<std::uint8_t> release()
    {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(front_));
        front_ = 0;
        return std::move(held_);
    }

private:
    std::vector<std::uint8_t> held_;
    std::size_t front_ = 0;  // where the bytes begin in held_
};

// Where a record's bytes begin, and its line.
struct record_start {
    std::uint64_t address = 0;
    std::uint64_t line = 0;
};

// The lines of the records that gave a run its bytes, so that two records
// that disagree can be named: the first record's start, then from each
// record to the next the steps in address and in line, as numbers of seven
// bits a byte. Records in order, rising or falling, take two bytes each;
// the lines are walked only to name a record.
class record_lines {
public:
    explicit record_lines(record_start only) : first_(only), last_(only) {}

    // `after`'s records follow these.
    void append(record_lines&& after)
    {
        put_step(last_, after.first_, [this](std::span<const std::uint8_t> step) { steps_.push_back(step); });
        steps_.push_back(after.steps_.view());
        last_ = after.last_;
    }

    // `before`'s records come before these.
    void prepend(record_lines&& before)
    {
        put_step(before.last_, first_, [this](std::span<const std::uint8_t> step) { steps_.push_front(step); });
        steps_.push_front(before.steps_.view());
        first_ = before.first_;
    }

    // The line of the record that gave the byte at `address`, one of the run's.
    std::uint64_t line_at(std::uint64_t address) const
    {
        record_start at = first_;
        std::size_t read = 0;
        while (read < steps_.size()) {
            const record_start next = next_start(at, read);
            if (next.address > address) {
                break;
            }
            at = next;
        }
        return at.line;
    }

private:
    // A line's step, modulo 2^64, as an unsigned number that is small where
    // the step is small either way: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
    static constexpr std::uint64_t folded(std::uint64_t step)
    {
        return (step >> 63U) != 0 ? (~step << 1U) | 1U : step << 1U;
    }

    static constexpr std::uint64_t unfolded(std::uint64_t number)
    {
        return (number >> 1U) ^ (std::uint64_t{0} - (number & 1U));
    }

    template <class Put>
    static void put_step(const record_start& from, const record_start& to, Put put)
    {
        std::array<std::uint8_t, 20> bytes{};
        std::size_t size = 0;
        for (std::uint64_t value : {to.address - from.address, folded(to.line - from.line)}) {
            for (; value >= 0x80U; value >>= 7U) {
                bytes.at(size++) = static_cast<std::uint8_t>(value | 0x80U);
            }
            bytes.at(size++) = static_cast<std::uint8_t>(value);
        }
        put(std::span{bytes}.first(size));
    }

    // The record after `from`, by the step at `read`, which moves past it.
    record_start next_start(const record_start& from, std::size_t& read) const
    {
        const std::uint64_t address_step = number_at(read);
        return {from.address + address_step, from.line + unfolded(number_at(read))};
    }

    std::uint64_t number_at(std::size_t& read) const
    {
        std::uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const std::uint8_t byte = steps_[read++];
            value |= std::uint64_t{byte & 0x7FU} << shift;
            if ((byte & 0x80U) == 0) {
                return value;
            }
        }
    }

    record_start first_;
    record_start last_;
    double_ended_bytes steps_;
};

// Records at consecutive addresses: their bytes, and the lines they came on.
struct run {
    std::uint64_t address = 0;
    double_ended_bytes bytes;
    record_lines lines;

    std::uint64_t end() const { return address + bytes.size(); }

    // `after` begins where this run ends.
    void append(run&& after)
    {
        bytes.push_back(after.bytes.view());
        lines.append(std::move(after.lines));
    }

    // `before` ends where this run begins.
    void prepend(run&& before)
    {
        bytes.push_front(before.bytes.view());
        lines.prepend(std::move(before.lines));
        address = before.address;
    }
};

// A data record as it comes: its address, its bytes and its line.
struct data_record {
    std::uint64_t address = 0;
    std::span<const std::uint8_t> data;
    std::uint64_t line = 0;

    std::uint64_t end() const { return address + data.size(); }

    // Its bytes from `begin` up to `end`, as a run of their own.
    run piece(std::uint64_t begin, std::uint64_t end) const
    {
        run part{begin, {}, record_lines{{begin, line}}};
        part.bytes.push_back(data.subspan(static_cast<std::size_t>(begin - address),
                                          static_cast<std::size_t>(end - begin)));
        return part;
    }
};

// The data records' bytes, joined into runs as they come, so that memory
// stays about the bytes held in any order of the records. Runs neither
// overlap nor touch; a record that meets several joins them, each copied
// onto the largest, so that a byte is copied only when its run at least
// doubles.
class image_collector {
public:
    reason add(const data_record& record)
    {
        if (record.data.empty()) {
            return std::nullopt;
        }
        const auto last = runs_.upper_bound(record.end());
        auto first = last;
        while (first != runs_.begin() && std::prev(first)->second.end() >= record.address) {
            --first;
        }
        for (auto met = first; met != last; ++met) {
            // cppcheck-suppress useStlAlgorithm ; the first reason is returned, not only whether there is one
            if (auto wrong = disagreement(met->second, record)) {
                return wrong;
            }
        }
        if (first == last) {
            runs_.emplace(record.address, record.piece(record.address, record.end()));
        } else {
            join(first, last, record);
        }
        return std::nullopt;
    }

    void segments_into(std::vector<image_segment>& segments)
    {
        for (auto& [address, held] : runs_) {
            const std::uint64_t size = held.bytes.size();
            segments.push_back({address, size, held.bytes.release(), 0});
        }
        runs_.clear();
    }

private:
    using runs = std::map<std::uint64_t, run>;

    // Where the record and a run it meets give one address different bytes.
    static reason disagreement(const run& held, const data_record& record)
    {
        for (std::uint64_t at = std::max(held.address, record.address); at < std::min(held.end(), record.end());
             ++at) {
            const std::uint8_t kept = held.bytes[static_cast<std::size_t>(at - held.address)];
            const std::uint8_t added = record.data[static_cast<std::size_t>(at - record.address)];
            if (kept != added) {
                return "address " + image_parts::hex(at, 8) + " has " + image_parts::hex(kept, 2) + " on line " +
                       std::to_string(held.lines.line_at(at)) + " and " + image_parts::hex(added, 2) +
                       " on line " + std::to_string(record.line);
            }
        }
        return std::nullopt;
    }

    // The runs from `first` up to `last`, which the record meets, and the
    // record's bytes between and around them, joined onto the largest run.
    void join(runs::iterator first, runs::iterator last, const data_record& record)
    {
        const auto kept_at = std::max_element(first, last, [](const auto& a, const auto& b) {
            return a.second.bytes.size() < b.second.bytes.size();
        });
        run& kept = kept_at->second;
        for (auto before = kept_at; before != first;) {
            --before;
            kept.prepend(record.piece(before->second.end(), kept.address));
            kept.prepend(std::move(before->second));
        }
        if (record.address < kept.address) {
            kept.prepend(record.piece(record.address, kept.address));
        }
        for (auto after = std::next(kept_at); after != last; ++after) {
            kept.append(record.piece(kept.end(), after->first));
            kept.append(std::move(after->second));
        }
        if (kept.end() < record.end()) {
            kept.append(record.piece(kept.end(), record.end()));
        }
        runs_.erase(first, kept_at);
        runs_.erase(std::next(kept_at), last);
        if (kept_at->first != kept.address) {
            auto moved = runs_.extract(kept_at);
            moved.key() = moved.mapped().address;
            runs_.insert(last, std::move(moved));
        }
    }

    runs runs_;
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
    std::optional<image_refusal> without_end_record() const override
    {
        return image_refusal{0, "no end-of-file record (type 01): if the file is whole, append the line :00000001FF"};
    }

    std::optional<image_refusal> finish(firmware_image& image) override
    {
        image.format = image_format::intel_hex;
        image.start_address = start_;
        image.start_record = start_record_;
        data_.segments_into(image.segments);
        return std::nullopt;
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
            return data_.add({base_ + offset, data, number});
        }
        if (type == 1) {
            ended_ = true;
        } else if (type == 2 || type == 4) {
            base_ = type == 2 ? value << 4U : value << 16U;
        } else if (start_ && *start_ != value) {
            return "start address " + image_parts::hex(value, 8) + " differs from " +
                   image_parts::hex(*start_, 8) + " on line " + std::to_string(start_line_);
        } else {
            start_ = value;
            start_record_ = type == 3 ? hex_start::segment : hex_start::linear;
            start_line_ = number;
        }
        return std::nullopt;
    }

    image_collector data_;
    std::uint64_t base_ = 0;
    std::optional<std::uint64_t> start_;
    hex_start start_record_ = hex_start::linear;
    std::uint64_t start_line_ = 0;
    bool ended_ = false;
};

// The address size of each type of S-record, S0 to S9; S4 is no type.
constexpr std::array<std::size_t, 10> s_address_sizes{2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// Motorola S-records: S0 a header, S1 to S3 data, S5 and S6 the count of
// the data records before them, S7 to S9 the start address, which ends
// the records. Tools write no S7 to S9 for an image without a start
// address, so the records may end without one; a count record, where there
// is one, must still match the data records before it, and no data record
// may follow it. The address size is the widest of the data and end
// records', kept for writing the image back.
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

    std::optional<image_refusal> without_end_record() const override { return std::nullopt; }

    std::optional<image_refusal> finish(firmware_image& image) override
    {
        image.format = image_format::s_record;
        image.start_address = start_;
        image.address_bytes = static_cast<unsigned>(address_bytes_);
        image.header = std::move(header_);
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
