/*
 * Explains in text how one piece of a message changes the CRC register. write_piece makes a
 * piece_writer for a single call, which prints the heading and the entering order, then either the
 * long division or the table of register steps, as the request's view selects. Both views return
 * the remainder that divided() computes, and the caller passes it on as the next piece's state, so
 * pieces have to be written in message order. The heading and entering texts are built as strings
 * by functions that write nothing themselves.
 */
#include "crcwords_explain_piece.hpp"

#include "crcwords_numbers.hpp"
#include "crcwords_options.hpp"
#include "explained_text.hpp"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <vector>

using namespace explained_text;

// Formats into a stream of its own, so formatting state that print_number sets stays there and
// cannot leak into `out`.
std::string explanation_context::value(std::uint32_t number, unsigned bits) const
{
    std::ostringstream text;
    print_number(number, bits, request.notation, text);
    return text.str();
}

// The views returned point at string literals, so they stay valid for the whole run. The `word`
// case leaves the switch and shares the final return, which gives the function a result for every
// value.
std::string_view reversal_reason(input_reversal reversal)
{
    switch (reversal) {
    case input_reversal::word:
        break;
    case input_reversal::none:
        return "It enters bit 31 first: --reverse-in=none reverses nothing, and the register takes "
               "the top bit first.";
    case input_reversal::byte:
        return "It enters byte 3 first, each byte bit 0 first: --reverse-in=byte reverses each byte "
               "in place.";
    case input_reversal::half:
        return "It enters bits 16 to 31 first, then 0 to 15, each half from its lowest bit: "
               "--reverse-in=half reverses each 16-bit half in place.";
    }
    return "It enters bit 0 first: --reverse-in=word reverses the whole word, so that bit 0 is on top.";
}

namespace {

// A word's bytes in the order the file holds them.
std::string file_bytes(const explanation_context& context, std::uint32_t word)
{
    std::string text;
    for (unsigned at = 0; at < 4; ++at) {
        // The first byte in the file is the word's highest if big-endian, its lowest otherwise:
        // 0x12345678 gives 12 34 56 78 or 78 56 34 12.
        const unsigned shift = 8 * (context.unit.big_endian ? 3 - at : at);
        text += at == 0 ? "" : " ";
        text += context.value((word >> shift) & 0xFFU, 8);
    }
    return text;
}

// The file's bytes in the order their bits enter, which the reversal and
// the byte order make together.
std::string file_order(const explanation_context& context, const numbered_piece& piece)
{
    const message_piece& bits = piece.bits;
    std::string text = context.first_address ? " Read at its address, its bytes enter in the order"
                                              : " Read from the file, its bytes enter in the order";
    for (unsigned group = 0; group < 4; ++group) {
        // The bit at each eighth place tells which byte of the word enters then. With `half`,
        // places 0, 8, 16 and 24 hold bits 16, 24, 0 and 8, so the bytes are 2, 3, 0, 1.
        const unsigned byte = bits.bit_at(8 * group) / 8;
        text += ' ';
        // Turns a byte's place in the word into its offset in the file: 2, 3, 0, 1 stays as it is
        // for little-endian and becomes 1, 0, 3, 2 for big-endian.
        text += std::to_string(context.unit.big_endian ? 3 - byte : byte);
    }
    // Two places are enough to tell the direction, since under each reversal the bits of all four
    // bytes run the same way.
    return text + (bits.bit_at(1) > bits.bit_at(0) ? ", each bit 0 first." : ", each bit 7 first.");
}

}  // namespace

std::string entering_text(const explanation_context& context, const numbered_piece& piece)
{
    // A last byte has only two orders, as in message_piece::bit_at: `byte` and `half` act on it
    // just as `word` does.
    if (piece.bits.bit_count == 8) {
        return std::string("It enters on its own, 8 bits, ") +
               (context.unit.reversal == input_reversal::none
                    ? "bit 7 first, since --reverse-in=none reverses nothing."
                    : "bit 0 first: the unit reverses a last byte's bits unless --reverse-in=none.");
    }
    // The CRC word is computed, not read, so it gets no sentence about the order of its bytes in
    // the file.
    const bool read = context.from_file_bytes && piece.kind != piece_kind::own_crc;
    return std::string(reversal_reason(context.unit.reversal)) + (read ? file_order(context, piece) : "");
}

std::string piece_heading(const explanation_context& context, const numbered_piece& piece)
{
    const message_piece& bits = piece.bits;
    const std::string of = std::to_string(piece.number) + " of " + std::to_string(piece.count) + ", ";
    const std::string number = context.value(bits.value, bits.bit_count);
    // The address is looked at only when the message comes from file bytes, and dereferenced only
    // where it is set. Piece numbers start at 1 and words take 4 bytes, so word 3 lies at the
    // first address plus 8.
    const std::string stored = !context.from_file_bytes ? ""
                               : context.first_address
                                   ? ", at " + address_text(*context.first_address + 4 * (piece.number - 1)) +
                                         " the bytes " + file_bytes(context, bits.value)
                                   : ", the file's bytes " + file_bytes(context, bits.value);
    switch (piece.kind) {
    case piece_kind::word:
        break;
    case piece_kind::padded_word:
        return "Word " + of + number + ", the file's last bytes filled up with the pad byte " +
               context.value(context.unit.pad, 8) + stored;
    // `stored` is left out here: file_bytes always lists four bytes, and this piece has one.
    case piece_kind::last_byte:
        return "Byte " + of + number + ", after the file's last whole word";
    case piece_kind::own_crc:
        return "The CRC, " + number + ", as one more word" +
               (context.from_file_bytes ? ", stored as the bytes " + file_bytes(context, bits.value) : "");
    }
    return "Word " + of + number + stored;
}

namespace {

// Holds references only, so the context and the piece must outlive it; write_piece uses it as a
// temporary within one expression.
class piece_writer {
public:
    piece_writer(const explanation_context& context, const numbered_piece& piece)
        : context_(context), generator_(context.unit.generator), piece_(piece), out_(context.out)
    {
    }

    // `first` changes the wording and whether the bits in front are shown, never the result.
    std::uint32_t write(std::uint32_t state, bool first)
    {
        out_ << '\n';
        write_paragraph(out_, piece_heading(context_, piece_), 0);
        write_entering();
        const bit_row message = piece_.bits.entering();
        // Computed for both views: the register view prints its steps from shifted_in but takes
        // its closing value from this remainder, so the two methods can be compared on the page.
        const long_division division = divided(message, state, generator_);
        if (context_.request.view == explained_view::shift_register) {
            write_register_steps(message, state, first);
            write_paragraph(out_, "The register after it, " + context_.register_value(division.remainder) +
                                      ", is the remainder of its long division.");
        } else {
            write_state(message, state, first);
            write_division(division);
            write_paragraph(out_, "The remainder, " + context_.register_value(division.remainder) +
                                      ", is the register after it.");
        }
        return division.remainder;
    }

private:
    unsigned width() const { return generator_.width; }
    std::string width_text() const { return std::to_string(width()); }
    bit_row register_row(std::uint32_t register_state) const { return {register_state, width()}; }

    void write_entering()
    {
        const message_piece& bits = piece_.bits;
        write_paragraph(out_, entering_text(context_, piece_));
        std::string labels;
        // Each label names the written bits of one group of eight, first to enter on the left. It
        // is padded to 9 columns, the eight bits and the space that column_of puts after them, so
        // it stands over its group: "31..24" gets 3 blanks, "0..7" gets 5. The last label needs
        // none.
        for (unsigned group = 0; group * 8 < bits.bit_count; ++group) {
            const std::string range =
                std::to_string(bits.bit_at(8 * group)) + ".." + std::to_string(bits.bit_at(8 * group + 7));
            labels += range + std::string(group * 8 + 8 < bits.bit_count ? 9 - range.size() : 0, ' ');
        }
        write_labelled(out_, "bits", labels);
        write_labelled(out_, "in order", whole_row(bits.entering()));
    }

    // The state's part, the message written with W zeros after it.
    void write_state(const bit_row& message, std::uint32_t state, bool first)
    {
        const unsigned count = message.length;
        // A state wider than the piece runs past it: with W = 16 and a last byte, it covers the 8
        // message bits and the first 8 of the zeros.
        const std::string places = count >= width()
                                       ? "the first " + width_text() + " bits of the message"
                                       : "the message's " + std::to_string(count) + " bits and the first " +
                                             std::to_string(width() - count) + " zeros after them";
        write_paragraph(out_, (first ? "The state, " : "The register, ") + context_.register_value(state) +
                                  (first ? "," : ", which the bits before left,") + " is XORed into " +
                                  places + ", the message written with " + width_text() + " zeros after it:");
        // This repeats the dividend that divided() forms and must stay equal to it, as
        // write_division prints that one.
        const std::uint64_t shifted_message = message.bits << width();
        // Widened before the shift, because shifting a 32-bit value by 32 is undefined. Moving up
        // by `count` puts the state's top bit at position 0, over the first message bit.
        const std::uint64_t shifted_state = std::uint64_t{state} << count;
        const unsigned length = count + width();
        write_labelled(out_, "message", whole_row({shifted_message, length}));
        // Only the first W columns are written, so the places the state does not reach stay blank
        // instead of showing zeros.
        write_labelled(out_, "state", row_text({shifted_state, length}, 0, width()));
        write_labelled(out_, "dividend", whole_row({shifted_message ^ shifted_state, length}));
        write_state_in_front(state, first);
    }

    // Three cases: a later piece, whose state is already a remainder of the bits before; an
    // initial state of 0, which adds nothing; and any other initial state, for which the
    // equivalent W bits are worked out and shown.
    void write_state_in_front(std::uint32_t state, bool first)
    {
        if (!first) {
            write_paragraph(out_,
                            "That is the same as dividing with the state in front: in one division of the "
                            "whole message, the remainder of the bits before lies on these places.");
        } else if (state == 0) {
            write_paragraph(out_,
                            "That is the same as dividing with the state in front, and a state of 0 "
                            "changes nothing.");
        } else {
            write_paragraph(out_,
                            "That is the same as dividing with the state in front: the " + width_text() +
                                " bits below, divided from 0, leave the remainder " +
                                context_.register_value(state) +
                                ", so that, put in front of the message, they divide as this XOR does.");
            // bits_in_front runs the register backwards W times from `state`, so dividing these
            // bits from 0 arrives at `state` again.
            write_labelled(out_, "in front", whole_row(register_row(bits_in_front(state, generator_))));
        }
    }

    void write_division(const long_division& division)
    {
        // No steps means that the dividend's message places are all 0, so the loop below prints
        // nothing and the dividend's last W bits are already the remainder.
        if (division.steps.empty()) {
            write_paragraph(out_,
                            "The dividend has no 1 among the message's places: the quotient is 0, "
                            "and its last " +
                                width_text() + " bits are the remainder:");
        } else {
            write_paragraph(out_,
                            "The long division: the quotient on the first row, the dividend on the second, "
                            "then under each leading 1 the generator and under it their XOR, down to the "
                            "remainder on the last " +
                                width_text() + " places:");
        }
        // The quotient has one bit for each message place, so each of its 1s stands in the column
        // of the leading 1 that its step cancels.
        write_labelled(out_, "", whole_row(division.quotient));
        write_labelled(out_, "", whole_row(division.dividend));
        for (const division_step& step : division.steps) {
            // The second row starts at the next leading 1 among the message's places, or at the
            // remainder's first place when there is none, so the last row always shows all W bits
            // of the remainder.
            const subtraction_rows rows = rows_of(step, division, generator_);
            write_labelled(out_, "", rows.generator);
            write_labelled(out_, "", rows.left);
        }
    }

    // For example, with W = 8 and low terms x07, a register of 0x80 taking in a 0 has top bit 1
    // and feedback 1: it shifts to 0x00 and becomes 0x07.
    void write_register_steps(const bit_row& message, std::uint32_t state, bool first)
    {
        write_paragraph(
            out_, "The register starts at " + context_.register_value(state) +
                      (first ? ", the state," : ", which the bits before left,") +
                      " and takes the bits one at a time: the feedback is the bit in XOR the register's "
                      "top bit; the register shifts up one place, and where the feedback is 1 it takes "
                      "in the low terms " +
                      hexadecimal(generator_.poly, width()) + ", which x^" + width_text() +
                      " is modulo the generator.");
        out_ << "  bit  in  top  feedback  register\n";
        const std::vector<register_step> steps = shifted_in(message, state, generator_);
        for (std::size_t at = 0; at < steps.size(); ++at) {
            const register_step& step = steps[at];
            // The widths 3, 4, 5 and 10 match the heading's columns, so the two have to change
            // together. Steps count from 1, and each row shows the register after its bit.
            out_ << "  " << std::setw(3) << at + 1 << std::setw(4) << step.in << std::setw(5) << step.top
                 << std::setw(10) << step.feedback << "  " << whole_row(register_row(step.after)) << '\n';
        }
    }

    const explanation_context& context_;
    const crc_generator& generator_;
    const numbered_piece& piece_;
    std::ostream& out_;
};

}  // namespace

std::uint32_t write_piece(const explanation_context& context, const numbered_piece& piece,
                          std::uint32_t state, bool first)
{
    return piece_writer{context, piece}.write(state, first);
}
