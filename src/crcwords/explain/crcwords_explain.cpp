#include "crcwords_explain.hpp"

#include "crcwords_explain_chain.hpp"
#include "crcwords_explain_piece.hpp"
#include "crcwords_numbers.hpp"
#include "explained_division.hpp"
#include "explained_text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace explained_text;

std::string explanation_summary(const explanation_context& context, const explained_message& message,
                                const explained_chain& chain)
{
    const crc_unit& unit = context.unit;
    const std::size_t bytes = chain.byte_count;
    const std::size_t words = chain.piece_count - bytes;
    std::string text = "The CRC of " + (chain.piece_count == 0 ? std::string("no words") : counted(words, "word"));
    text += bytes != 0 ? " and " + counted(bytes, "byte") : "";
    text += ", width " + std::to_string(context.width()) + ", from the state " + context.register_value(unit.init);
    const std::string order = std::string(unit.big_endian ? "most" : "least") + " significant byte first";
    if (const auto& addresses = message.addresses) {
        text += ", the words of the addresses " + address_text(addresses->begin) + " to " +
                address_text(addresses->end - 1) + " (the fill byte " + context.value(addresses->fill, 8) +
                " where nothing is held) read " + order;
    } else if (message.from_file_bytes) {
        text += ", the file's words read " + order;
    }
    return text + (chain.piece_count > 1
                       ? ", each divided from the register that the one before it left, as the unit chains them."
                       : ".");
}

std::string printing_sentence(const explanation_context& context)
{
    const crc_unit& unit = context.unit;
    return std::string("From the register to the printed value: ") +
           (unit.reverse_out ? "--reverse-out reverses it over its " + std::to_string(context.width()) + " bits"
                             : "without --reverse-out it stays as it is") +
           ", then --xor-out XORs " + context.register_value(unit.xor_out) + " into it.";
}

namespace {

class explainer {
public:
    explainer(const explanation_context& context, const explained_message& message)
        : context_(context), unit_(context.unit), message_(message), out_(context.out)
    {
    }

    std::uint32_t explain()
    {
        const explained_chain chain = chain_of(unit_, message_);
        write_paragraph(out_, explanation_summary(context_, message_, chain), 0);
        write_generator();
        for (std::size_t at = 0; at < chain.shown.size(); ++at) {
            if (at == 1 && chain.skipped) {
                write_skipped(chain);
            }
            write_piece(context_, chain.shown[at].piece, chain.shown[at].state, at == 0);
        }
        const std::uint32_t register_state = chain.register_after;
        out_ << '\n';
        write_paragraph(out_, printing_sentence(context_), 0);
        write_printing(register_state);
        if (context_.request.verify) {
            write_verification(register_state);
        }
        return printed_by(unit_, register_state);
    }

private:
    unsigned width() const { return unit_.generator.width; }
    std::string width_text() const { return std::to_string(width()); }

    void write_generator()
    {
        const crc_generator& generator = unit_.generator;
        out_ << '\n';
        write_paragraph(out_,
                        "The generator, of degree " + width_text() + ", its top term x^" + width_text() +
                            " implied by the width:",
                        0);
        write_paragraph(out_, polynomial_text(generator));
        write_paragraph(out_, hexadecimal(generator.polynomial(), width() + 1) + " in full, " +
                                  hexadecimal(generator.poly, width()) +
                                  " as its low terms (as --poly takes them); as a row of the division:");
        write_labelled(out_, "", whole_row({generator.polynomial(), width() + 1}));
    }

    void write_skipped(const explained_chain& chain)
    {
        out_ << '\n';
        write_paragraph(
            out_,
            std::string(chain.skipped_words_only ? "Words" : "Words and bytes") + " 2 to " +
                std::to_string(chain.piece_count - 1) +
                " enter the same way, each divided from the register the one before it left, and are "
                "not shown: of more than " +
                std::to_string(pieces_explained_in_full) + ", the first and the last are explained.",
            0);
    }

    // The rows from the register to the printed value.
    void write_printing(std::uint32_t register_state)
    {
        const std::uint32_t reversed =
            unit_.reverse_out ? reversed_over(register_state, width()) : register_state;
        const auto write_row = [this](std::string_view label, std::uint32_t number) {
            write_labelled(out_, label,
                           whole_row({number, width()}) + "  " + context_.register_value(number));
        };
        write_row("register", register_state);
        write_row(unit_.reverse_out ? "reversed" : "not reversed", reversed);
        write_row("XOR", unit_.xor_out);
        write_row("printed", reversed ^ unit_.xor_out);
    }

    void write_verification(std::uint32_t register_state)
    {
        const own_crc_check check{unit_};
        const numbered_piece crc{check.crc_word(register_state), piece_kind::own_crc};
        out_ << '\n';
        write_paragraph(
            out_,
            "Verify: the receiver divides the message followed by its CRC, which the unit appends as it "
            "prints it, zero-extended to one more 32-bit word, from the register the message left.",
            0);
        const std::uint32_t after = write_piece(context_, crc, register_state, false);
        out_ << '\n';
        write_paragraph(out_, "What the unit prints after its CRC:", 0);
        write_printing(after);
        write_paragraph(out_, check_reason(check, after), 0);
    }

    std::string check_reason(const own_crc_check& check, std::uint32_t after) const
    {
        if (!check.same_for_every_message()) {
            return "The remainder depends on the message, so the unit has no residue, and a receiver "
                   "computes the CRC again and compares: the CRC's bits would cancel the remainder only in "
                   "the order the register holds them, its top bit first, and here the " +
                   first_crc_bit_in(check) + ".";
        }
        if (after != 0) {
            return "The remainder is " + context_.register_value(after) +
                   ", not 0, but the same for every message: the unit's residue, which it prints as " +
                   context_.register_value(printed_by(unit_, after)) + ". The final XOR " +
                   context_.register_value(unit_.xor_out) +
                   " is part of the CRC as stored: the CRC's own bits cancel, and the XOR's bits are left, "
                   "whose division as a word from 0 leaves this remainder.";
        }
        if (check.in_register_order()) {
            return "The remainder is 0, for every message: the CRC's bits enter in the order the register "
                   "holds them, its top bit first, so that they cancel the remainder they are.";
        }
        return "The remainder is 0, for every message: the CRC's bits do not enter in the order the register "
               "holds them, but each enters a multiple of the generator's period (the k of x^k = 1 modulo "
               "the generator) away from its own place, so that they still cancel.";
    }

    // Where the CRC's bits first leave the register's order, as "the first
    // to enter is ..., where ... belongs".
    std::string first_crc_bit_in(const own_crc_check& check) const
    {
        unsigned place = 0;
        while (place + 1 < width() && check.register_bit_at(place) == width() - 1 - place) {
            ++place;
        }
        const std::optional<unsigned> entering = check.register_bit_at(place);
        const std::string bit =
            entering ? "the register's bit " + std::to_string(*entering)
                     : "one of the " + std::to_string(32 - width()) + " zero bits above the CRC in its word";
        const std::string ordinal = place == 0 ? "first" : "bit number " + std::to_string(place + 1);
        return ordinal + " to enter is " + bit + ", where the register's bit " +
               std::to_string(width() - 1 - place) + " belongs";
    }

    const explanation_context& context_;
    const crc_unit& unit_;
    const explained_message& message_;
    std::ostream& out_;
};

}  // namespace

std::uint32_t explain_words(const crc_unit& unit, const explained_message& message,
                            const explanation_request& request, std::ostream& out)
{
    const std::optional<std::uint64_t> first_address =
        message.addresses ? std::optional{message.addresses->begin} : std::nullopt;
    const explanation_context context{unit, message.from_file_bytes, request, out, first_address};
    return explainer{context, message}.explain();
}
