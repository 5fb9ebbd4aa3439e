#pragma once

// Internal to the record formats, Intel HEX and S-records, which share it:
// a record format's reader, each line's record decoded and checked, the
// data joined into segments as records arrive, and the lines written.

#include "firmware_image.hpp"
#include "hex_digits.hpp"
#include "image_io.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace image_records {

// One record format's reader, given the image's lines one by one, blank
// lines left out, until it has read its end record or the lines end.
class record_reader {
public:
    record_reader() = default;
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;
    virtual ~record_reader() = default;

    virtual std::optional<image_refusal> take(std::string_view line, std::uint64_t number) = 0;
    virtual bool ended() const = 0;
    // Why the lines may not end before the end record; none where they may.
    virtual std::optional<image_refusal> without_end_record() const = 0;
    // The image, with its data joined into segments.
    virtual std::optional<image_refusal> finish(firmware_image& image) = 0;
};

// Data records of this many bytes are written where the input had none
// to follow.
constexpr std::size_t bytes_per_record = 16;

// The data bytes of each record written: as many as the input's longest
// data record held, else bytes_per_record, and at most `most`, which the
// record's length byte can count.
inline std::size_t record_data_bytes(const record_layout& layout, std::size_t most)
{
    return std::min(layout.data_bytes != 0 ? layout.data_bytes : bytes_per_record, most);
}

using reason = std::optional<std::string>;

inline std::string shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F ? std::string{'\'', c, '\''} : "byte " + message_hex(byte, 2);
}

// Each character's value as a hexadecimal digit, 16 for any other: a table,
// so that a record's digits are checked and read without a branch each.
inline std::uint8_t digit_value(char c)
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
inline reason decode_record(std::string_view digits, std::size_t first_column, std::size_t beyond_length,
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
               message_hex(length, 2) + " calls for " + std::to_string(expected);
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
inline reason check_sum(const record_bytes& record, bool inverted_sum)
{
    const unsigned sum = std::accumulate(
        record.bytes.begin(), record.bytes.begin() + static_cast<std::ptrdiff_t>(record.size - 1), 0U);
    const auto wanted = static_cast<std::uint8_t>(inverted_sum ? ~sum : 0U - sum);
    if (record.bytes[record.size - 1] != wanted) {
        return "checksum " + message_hex(record.bytes[record.size - 1], 2) + ", expected " +
               message_hex(wanted, 2);
    }
    return std::nullopt;
}

inline std::uint64_t big_endian(std::span<const std::uint8_t> bytes)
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

    // A record that begins at `start` follows these.
    void append(const record_start& start)
    {
        put_step(last_, start, [this](std::span<const std::uint8_t> step) { steps_.push_back(step); });
        last_ = start;
    }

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
        longest_ = std::max(longest_, record.data.size());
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

    // The data bytes of the longest record added.
    std::size_t longest_record() const { return longest_; }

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
                return "address " + message_hex(at, 8) + " has " + message_hex(kept, 2) + " on line " +
                       std::to_string(held.lines.line_at(at)) + " and " + message_hex(added, 2) +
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
        // Records in rising order end here, their bytes added in place.
        if (kept.end() < record.end()) {
            kept.lines.append(record_start{kept.end(), record.line});
            kept.bytes.push_back(record.data.subspan(static_cast<std::size_t>(kept.end() - record.address)));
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
    std::size_t longest_ = 0;
};

// Puts a record's line: `prefix`, then the bytes of `fields` and of `data`
// in hexadecimal, then the checksum that `checksum_of` makes of their sum,
// and the line end.
inline bool put_record(const put_bytes& put, std::string line, std::span<const std::uint8_t> fields,
                       std::span<const std::uint8_t> data, unsigned (*checksum_of)(unsigned sum),
                       std::string_view line_end)
{
    unsigned sum = 0;
    for (const std::span<const std::uint8_t> bytes : {fields, data}) {
        for (const std::uint8_t byte : bytes) {
            line += hex_text(byte, 2);
            sum += byte;
        }
    }
    line += hex_text(checksum_of(sum) & 0xFFU, 2);
    line += line_end;
    return put({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
}

inline std::array<std::uint8_t, 4> big_endian_bytes(std::uint64_t value)
{
    return {static_cast<std::uint8_t>(value >> 24U), static_cast<std::uint8_t>(value >> 16U),
            static_cast<std::uint8_t>(value >> 8U), static_cast<std::uint8_t>(value)};
}

}  // namespace image_records
