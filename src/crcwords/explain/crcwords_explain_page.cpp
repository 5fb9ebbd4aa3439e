/*
 * Writes one HTML page that steps a message's bits through the CRC's shift register, with the same
 * work laid out as a long division, and returns the printed value. explain_page builds the context
 * and hands it to page_writer, whose constructor works out the chain of pieces, the register's
 * state at each step and the drawing's geometry before anything is written; write() then emits the
 * page from top to bottom. The script in the page runs no CRC of its own: it looks states up in a
 * JSON block. What ties the parts together is the step, the number of message bits that have
 * entered: the states, the data-step attributes and the page's #step= address all count it alike.
 * Style, script and markup also share ids and class names, so a rename has to be made in all of
 * them.
 */
#include "crcwords_explain_page.hpp"

#include "crcwords_explain.hpp"
#include "crcwords_explain_chain.hpp"
#include "crcwords_explain_piece.hpp"
#include "crcwords_numbers.hpp"
#include "explained_division.hpp"
#include "explained_text.hpp"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace explained_text;

namespace {

// The classes changed, active and current are set by the script, and these rules make them
// visible. A flipped cell gets a dashed border and a star besides its colour, so the mark does not
// depend on colour alone. nav[hidden] is needed because the display: flex on nav would otherwise
// override the hidden attribute. The division box is positioned so that a row's offsetTop, which
// the script scrolls by, is measured from the box and not from the page. In print the box loses
// its height limit, or the rows scrolled out of it would be cut off.
constexpr std::string_view page_style = R"page(
:root { color-scheme: light dark; --ink: #1b1b1b; --paper: #fdfdfb; --line: #555; --accent: #b3261e;
  --mark: #fff1a8; --cell: #fff; }
@media (prefers-color-scheme: dark) {
  :root { --ink: #e8e6e3; --paper: #16181c; --line: #a9a9a9; --accent: #ff8a80; --mark: #4d4000; --cell: #23262b; }
}
* { box-sizing: border-box; }
body { margin: 0 auto; padding: 1rem; max-width: 96rem; font: 16px/1.45 system-ui, sans-serif; color: var(--ink);
  background: var(--paper); overflow-wrap: anywhere; }
h1 { font-size: 1.3rem; } h2 { font-size: 1.1rem; } h3 { font-size: 1rem; }
pre, code, .box, .bits { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.layout { display: flex; flex-wrap: wrap; gap: 1.5rem; align-items: flex-start; }
.layout > section { flex: 1 1 30rem; min-width: 0; }
svg { display: block; width: 100%; height: auto; }
svg text { fill: var(--ink); font: 13px ui-monospace, "DejaVu Sans Mono", monospace; }
.cell rect { fill: var(--cell); stroke: var(--line); stroke-width: 1.5; }
.cell .bit { font-size: 16px; font-weight: bold; }
.cell .mark { visibility: hidden; fill: var(--accent); }
.cell.changed rect { stroke: var(--accent); stroke-width: 3.5; stroke-dasharray: 5 2; }
.cell.changed .mark { visibility: visible; }
.wire { stroke: var(--line); stroke-width: 1.5; fill: none; }
.tap circle { fill: var(--paper); stroke: var(--line); stroke-width: 1.5; }
.tap path { stroke: var(--line); stroke-width: 1.5; }
.tap.active circle { stroke: var(--accent); stroke-width: 3.5; }
nav { margin: .5rem 0; display: flex; flex-wrap: wrap; gap: .4rem; align-items: center; }
nav[hidden] { display: none; }
nav button { font: inherit; padding: .2rem .7rem; }
.division-box { position: relative; max-height: 36rem; overflow: auto; border: 1px solid var(--line); padding: .5rem; }
pre { margin: 0; }
.current { background: var(--mark); outline: 2px solid var(--accent); font-weight: bold; }
.stage { display: flex; flex-wrap: wrap; gap: .5rem; align-items: center; }
.box { border: 1.5px solid var(--line); padding: .3rem .6rem; }
@media print {
  nav { display: none; }
  body { max-width: none; }
  .division-box { max-height: none; overflow: visible; border: none; }
}
)page";

// show() is the one place that changes the page: buttons, keys and the address each reduce to an
// index into states, which it clamps to the ends. indexOf() takes the last state whose step is not
// above the one asked for, so an address inside a skipped stretch lands on the last state before
// it; this relies on ascending steps. The bit that leaves the top cell is not stored but recovered
// as bit ^ feedback, since feedback is the XOR of the two. Cell bits are taken by division, not by
// JavaScript's signed 32-bit operators. replaceState keeps stepping from filling the browser's
// history.
constexpr std::string_view page_script = R"page(
"use strict";
(() => {
  const data = JSON.parse(document.getElementById("states").textContent);
  const states = data.states;
  const byId = (id) => document.getElementById(id);
  const hex = (value) => "x" + value.toString(16).toUpperCase();
  const termName = (term) => (term === 0 ? "1" : term === 1 ? "x" : "x^" + term);
  const cells = Array.from(document.querySelectorAll(".cell"));
  const taps = Array.from(document.querySelectorAll(".tap"));
  const marked = Array.from(document.querySelectorAll("[data-step]"));
  const flipped = data.taps.filter((term) => term < data.width);
  const ends = [0].concat(data.pieces.map((piece) => piece.last));
  let shown = 0;
  const indexOf = (step) => {
    let found = 0;
    states.forEach((state, index) => {
      if (state[0] <= step) found = index;
    });
    return found;
  };
  const describe = ([step, , bit, feedback, number]) => {
    const piece = data.pieces[number];
    if (bit < 0) {
      return step === 0 ? "The state before the first bit." : "The register before " + piece.name + ".";
    }
    const place = step - piece.first;
    return piece.name + ", bit " + place + " of " + (piece.last - piece.first) + ": " + bit +
      " enters, the top cell x^" + (data.width - 1) + " leaves " + (bit ^ feedback) + ", the feedback is " +
      feedback + (feedback === 1 ? ": the XOR flips the cells " + flipped.map(termName).join(", ") + "."
        : ": nothing is XORed, the register only shifts.");
  };
  const scrollToCurrent = () => {
    const row = document.querySelector(".subtraction.current, .bit-in.current");
    const box = row && row.closest(".division-box");
    if (box) box.scrollTop = Math.max(0, row.offsetTop - box.clientHeight / 3);
  };
  const show = (index) => {
    shown = Math.max(0, Math.min(states.length - 1, index));
    const state = states[shown];
    const [step, value, bit, feedback] = state;
    byId("step").textContent = String(step);
    byId("register").dataset.value = hex(value);
    byId("register").textContent = hex(value);
    cells.forEach((cell) => {
      const term = Number(cell.dataset.term);
      cell.querySelector(".bit").textContent = String(Math.floor(value / 2 ** term) % 2);
      cell.classList.toggle("changed", feedback === 1 && flipped.includes(term));
    });
    taps.forEach((tap) => tap.classList.toggle("active", feedback === 1));
    byId("bit-in").textContent = bit < 0 ? "-" : String(bit);
    byId("feedback").textContent = bit < 0 ? "-" : String(feedback);
    marked.forEach((element) => element.classList.toggle("current", bit >= 0 && Number(element.dataset.step) === step));
    byId("status").textContent = describe(state);
    scrollToCurrent();
    if (location.hash !== "#step=" + step) {
      try { history.replaceState(null, "", "#step=" + step); } catch (refused) { /* a page without history */ }
    }
  };
  const moves = {
    start: () => 0,
    "word-back": () => indexOf(Math.max(...ends.filter((end) => end < states[shown][0]), 0)),
    back: () => shown - 1,
    forward: () => shown + 1,
    "word-forward": () => indexOf(Math.min(...ends.filter((end) => end > states[shown][0]), states[states.length - 1][0])),
    end: () => states.length - 1,
  };
  const keys = { ArrowLeft: "back", ArrowRight: "forward", Home: "start", End: "end" };
  const fromAddress = () => {
    const match = /^#step=(\d+)$/.exec(location.hash);
    show(indexOf(match ? Number(match[1]) : 0));
  };
  document.querySelectorAll("[data-move]").forEach((button) =>
    button.addEventListener("click", () => show(moves[button.dataset.move]())));
  document.addEventListener("keydown", (event) => {
    const move = event.shiftKey && event.key === "ArrowLeft" ? "word-back"
      : event.shiftKey && event.key === "ArrowRight" ? "word-forward" : keys[event.key];
    if (move && !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      show(moves[move]());
    }
  });
  window.addEventListener("hashchange", fromAddress);
  byId("controls").hidden = false;
  fromAddress();
})();
)page";

// Text as HTML holds it.
std::string escaped(std::string_view text)
{
    // Quotes pass unchanged, so text put inside a quoted attribute must not hold that quote. The
    // characters are replaced in one pass, so the & of an entity just written is not escaped
    // again.
    std::string html;
    for (const char each : text) {
        html += each == '&' ? "&amp;" : each == '<' ? "&lt;" : each == '>' ? "&gt;" : std::string(1, each);
    }
    return html;
}

// A register as crcwords prints one, in its own notation: x and hexadecimal,
// the highest term first, without leading zeros.
std::string register_text(std::uint32_t value)
{
    // The script's hex() overwrites the same element at every step, so the two notations have to
    // stay alike.
    std::ostringstream text;
    print_number(value, 32, 'x', text);
    return text.str();
}

// A term as the generator's polynomial writes it.
std::string term_name(unsigned term)
{
    // Terms 0, 1 and 5 give "1", "x" and "x^5"; termName in the script follows the same rule for
    // the status line.
    return term == 0 ? "1" : term == 1 ? "x" : "x^" + std::to_string(term);
}

// Where the parts of the circuit lie: the cells from the highest term on
// the left to x^0 on the right, as the division writes a remainder, each
// tap's XOR gate to the right of its cell, where the bits come in from the
// cell below, and the top term's gate to the left of the top cell, where the
// input meets the bit that leaves.
struct circuit_geometry {
    // Must be at least 1, and a term given to cell_x below it, since the subtraction there is
    // unsigned. For width 8 the cell of x^7 starts at 56 and that of x^0 at 56 + 7 * 46 = 378.
    unsigned width = 0;
    static constexpr unsigned pitch = 46;
    static constexpr unsigned cell = 30;
    static constexpr unsigned left = 56;
    static constexpr unsigned cell_top = 56;
    static constexpr unsigned middle = cell_top + cell / 2;
    static constexpr unsigned radius = 7;
    static constexpr unsigned feedback_line = 124;
    static constexpr unsigned height = 150;

    unsigned cell_x(unsigned term) const { return left + (width - 1 - term) * pitch; }
    // Each gate sits in the middle of the 16 units between two cells. For width 8 the gate of x^0
    // is at 378 + 30 + 8 = 416. The top gate is at 56 - 8 = 48 whatever the width, because the top
    // cell starts at left.
    unsigned gate_x(unsigned term) const
    {
        return term == width ? cell_x(width - 1) - (pitch - cell) / 2
                             : cell_x(term) + cell + (pitch - cell) / 2;
    }
    // The right edge of the last gate and a margin: 416 + 7 + 16 = 439 for width 8.
    unsigned total_width() const { return gate_x(0) + radius + 16; }
};

// The states a page steps through: the register before each shown piece
// and after each of its bits, numbered by the message's bits before it.
struct page_state {
    // The number of message bits that have entered, counting those of pieces not shown, so it can
    // jump between two shown pieces.
    std::uint64_t step = 0;
    std::uint32_t value = 0;
    // The script tests for a negative bit to tell a state before a piece from one a bit led to,
    // and shows a dash for it.
    int bit = -1;  // the bit that entered, none before a piece
    int feedback = -1;
    // An index into chain.shown, not the piece's number in the message: with pieces skipped, the
    // last piece has index 1.
    std::size_t piece = 0;
};

// Returns at least one state, with steps strictly ascending, as the script's search expects.
std::vector<page_state> states_of(const explained_chain& chain, const crc_generator& generator)
{
    std::vector<page_state> states;
    for (std::size_t at = 0; at < chain.shown.size(); ++at) {
        const shown_piece& shown = chain.shown[at];
        // The state before a piece is the one after the piece before it when the two adjoin, and
        // is then not entered twice: two adjoining words give 1 + 32 + 32 = 65 states. After
        // skipped pieces the steps differ, so the last piece gets a starting state of its own:
        // with ten words of which the first and last are shown, step 32 is followed by step 288.
        if (states.empty() || states.back().step != shown.bits_before) {
            states.push_back({.step = shown.bits_before, .value = shown.state, .piece = at});
        }
        const std::vector<register_step> steps =
            shifted_in(shown.piece.bits.entering(), shown.state, generator);
        // The state at place 0 is the register after the first bit, hence the + 1: in a second
        // word that starts after 32 bits, the first bit leads to step 33.
        for (std::size_t place = 0; place < steps.size(); ++place) {
            states.push_back({.step = shown.bits_before + place + 1,
                              .value = steps[place].after,
                              .bit = steps[place].in ? 1 : 0,
                              .feedback = steps[place].feedback ? 1 : 0,
                              .piece = at});
        }
    }
    // An empty message has no shown pieces. The single state at step 0 holds the initial register,
    // which the chain then still has, so states_.front() is valid and the script has something to
    // show.
    if (states.empty()) {
        states.push_back({.value = chain.register_after});
    }
    return states;
}

// "word 2 of 3", as the steps name the piece they are in.
std::string piece_name(const numbered_piece& piece)
{
    // A padded word counts as a word, and last bytes are numbered among themselves. The name holds
    // no quote or backslash, so write_states can place it in a JSON string as it is.
    std::ostringstream name;
    name << (piece.kind == piece_kind::last_byte ? "byte" : "word") << ' ' << piece.number << " of "
         << piece.count;
    return name.str();
}

// Holds references to the context, the message and the output stream, so these must outlive it;
// the chain, the states and the geometry are its own. write() is meant to be called once, since
// each call emits a whole page.
class page_writer {
public:
    page_writer(const explanation_context& context, const explained_message& message)
        : context_(context), unit_(context.unit), generator_(context.unit.generator), message_(message),
          out_(context.out), chain_(chain_of(unit_, message)),
          states_(states_of(chain_, generator_)), geometry_{generator_.width}
    {
    }

    std::uint32_t write()
    {
        // Taken from the register at the end of the chain, so skipped pieces count towards it as
        // well.
        const std::uint32_t printed = printed_by(unit_, chain_.register_after);
        out_ << "<!DOCTYPE html>\n<html lang='en'>\n<head>\n<meta charset='utf-8'>\n"
             << "<meta name='viewport' content='width=device-width, initial-scale=1'>\n"
             << "<title>crcwords: the CRC of width " << width() << " explained</title>\n<style>" << page_style
             << "</style>\n</head>\n<body>\n";
        write_introduction();
        out_ << "<div class='layout'>\n";
        write_circuit();
        write_division_view();
        out_ << "</div>\n";
        write_output_stage(printed);
        // The states must come before the script, and both after the markup: the script runs as
        // soon as the browser reaches it, and looks up the JSON block, cells, gates and marked
        // rows by then in the document.
        write_states();
        out_ << "<script>" << page_script << "</script>\n</body>\n</html>\n";
        return printed;
    }

private:
    unsigned width() const { return generator_.width; }

    void write_introduction()
    {
        // In full, the generator has width + 1 bits, as its top term is x^width; poly leaves that
        // term out. With width 8, x^8 + x^2 + x + 1 is 107 in hexadecimal in full and 07 as its
        // low terms.
        out_ << "<h1>The CRC as its shift register computes it</h1>\n<p>"
             << escaped(explanation_summary(context_, message_, chain_))
             << "</p>\n<p>The generator, of degree " << width() << ": <code>" << polynomial_text(generator_)
             << "</code>, " << hexadecimal(generator_.polynomial(), width() + 1) << " in full, "
             << hexadecimal(generator_.poly, width())
             << " as its low terms. The register holds a cell for each term below the top one; an XOR gate "
                "(&#8853;) stands at every term of the generator.</p>\n";
    }

    void write_controls()
    {
        // Hidden until the script unhides it, so a page whose script does not run shows no dead
        // buttons. Each data-move must be a key of the script's moves table.
        out_ << "<nav id='controls' hidden aria-label='steps'>\n"
             << "<button type='button' data-move='start'>&#8676; start</button>\n"
             << "<button type='button' data-move='word-back'>&#8606; word</button>\n"
             << "<button type='button' data-move='back'>&#8592; bit</button>\n"
             << "<button type='button' data-move='forward'>bit &#8594;</button>\n"
             << "<button type='button' data-move='word-forward'>word &#8608;</button>\n"
             << "<button type='button' data-move='end'>end &#8677;</button>\n"
             << "<span>keys: &#8592; &#8594; a bit, shift with them a word, Home and End</span>\n</nav>\n";
    }

    void write_circuit()
    {
        // The markup is written in the first state, so the page reads correctly before the script
        // runs or without it.
        const std::uint32_t first = states_.front().value;
        // A wide register takes the page's width, with the division below it.
        out_ << "<section id='circuit' style='flex-basis: " << geometry_.total_width()
             << "px'>\n<h2>The shift register</h2>\n";
        write_controls();
        out_ << "<p>After step <span id='step'>" << states_.front().step << "</span> of " << chain_.bit_count
             << " input bits the register holds <code id='register' data-value='" << register_text(first)
             << "'>" << register_text(first)
             << "</code>.</p>\n<p id='status' aria-live='polite'>The state before the first "
             << "bit.</p>\n";
        write_svg(first);
        out_ << "<p>The bit enters at the gate of x^" << width()
             << ", where it meets the bit that leaves the "
             << "top cell; their XOR, the feedback, runs along the line below into the gate at each lower "
                "term "
             << "of the generator. Each step the cells shift one place to the left, towards the higher term, "
                "and "
             << "where the feedback is 1 every gated cell is flipped, marked by a dashed border and a star. "
             << escaped(reversal_reason(unit_.reversal)) << "</p>\n</section>\n";
    }

    void write_svg(std::uint32_t first)
    {
        // SVG paints in document order: wires first, then cells, then gates, whose filled circles
        // cover the wires that pass beneath them.
        write_svg_frame();
        write_cells(first);
        write_taps();
        out_ << "</svg>\n";
    }

    void write_svg_frame()
    {
        const circuit_geometry& at = geometry_;
        // At 48 for every width, so the unsigned top_gate - 26 below cannot wrap. The wires drawn
        // here are the input coming down into this gate, the top cell's output running left into
        // it, and the feedback going from its foot to the line below and right as far as the gate
        // of x^0.
        const unsigned top_gate = at.gate_x(width());
        out_ << "<svg viewBox='0 0 " << at.total_width() << ' ' << at.height << "' role='img' "
             << "style='max-width: " << at.total_width() * 3 / 2 << "px' aria-label='the shift register'>\n"
             << "<path class='wire' d='M" << top_gate << " 22 V" << at.middle - at.radius << "'/>\n"
             << "<text x='" << top_gate - 26 << "' y='16'>in <tspan id='bit-in'>-</tspan></text>\n"
             << "<path class='wire' d='M" << at.cell_x(width() - 1) << ' ' << at.middle << " H" << top_gate
             << " M" << top_gate << ' ' << at.middle + at.radius << " V" << at.feedback_line << " H"
             << at.gate_x(0) << "'/>\n"
             << "<text x='" << top_gate + 6 << "' y='" << at.feedback_line + 18 << "'>feedback "
             << "<tspan id='feedback'>-</tspan></text>\n";
        // Each wire spans the gap from the left edge of one cell to the right edge of the next
        // higher one, the way a bit moves in a shift. There is one fewer than there are cells, and
        // none for width 1.
        for (unsigned term = 1; term < width(); ++term) {
            out_ << "<path class='wire' d='M" << at.cell_x(term - 1) << ' ' << at.middle << " H"
                 << at.cell_x(term) + at.cell << "'/>\n";
        }
    }

    void write_cells(std::uint32_t first)
    {
        const circuit_geometry& at = geometry_;
        // Testing before the decrement lets the unsigned term run from width - 1 down to 0 without
        // wrapping. The script finds a cell's bit by its data-term, not by its place in the
        // document.
        for (unsigned term = width(); term-- > 0;) {
            const unsigned x = at.cell_x(term);
            out_ << "<g class='cell' data-term='" << term << "'><title>cell of " << term_name(term)
                 << "</title><rect x='" << x << "' y='" << at.cell_top << "' width='" << at.cell
                 << "' height='" << at.cell << "'/><text class='term' x='" << x << "' y='" << at.cell_top - 8
                 << "'>x<tspan dy='-5' font-size='10'>" << term << "</tspan></text>"
                 << "<text class='bit' x='" << x + 10 << "' y='" << at.middle + 6 << "'>"
                 << ((first >> term) & 1U) << "</text><text class='mark' x='" << x + 20 << "' y='"
                 << at.cell_top + at.cell + 14 << "'>*</text></g>\n";
        }
    }

    void write_taps()
    {
        const circuit_geometry& at = geometry_;
        // Starts one higher than the cells do, so that the top term's gate is included. For the
        // generator x^8 + x^2 + x + 1, gates are drawn at 8, 2, 1 and 0.
        for (unsigned term = width() + 1; term-- > 0;) {
            if (((generator_.polynomial() >> term) & 1U) == 0) {
                continue;
            }
            const unsigned x = at.gate_x(term);
            const unsigned r = at.radius;
            out_ << "<g class='tap' data-term='" << term << "'><title>XOR gate of " << term_name(term)
                 << "</title>";
            // Lower gates are fed from the feedback line. The top gate is where the feedback comes
            // from, and its wire to the line is already part of the frame.
            if (term < width()) {
                out_ << "<path class='wire' d='M" << x << ' ' << at.feedback_line << " V" << at.middle + r
                     << "'/>";
            }
            // A circle with a horizontal and a vertical stroke through its centre, the usual sign
            // for XOR.
            out_ << "<circle cx='" << x << "' cy='" << at.middle << "' r='" << r << "'/><path d='M" << x - r
                 << ' ' << at.middle << " h" << 2 * r << " M" << x << ' ' << at.middle - r << " v" << 2 * r
                 << "'/></g>\n";
        }
    }

    void write_division_view()
    {
        out_ << "<section id='division'>\n<h2>The long division</h2>\n<div class='division-box'>\n";
        for (std::size_t at = 0; at < chain_.shown.size(); ++at) {
            // When pieces are skipped, exactly two are shown, so the note falls between them. With
            // ten pieces it reads 2 to 9.
            if (at == 1 && chain_.skipped) {
                out_ << "<p>" << (chain_.skipped_words_only ? "Words" : "Words and bytes") << " 2 to "
                     << chain_.piece_count - 1 << " enter the same way and are not shown: of more than "
                     << pieces_explained_in_full << ", the first and the last are explained.</p>\n";
            }
            write_piece_division(chain_.shown[at]);
        }
        out_ << "</div>\n</section>\n";
    }

    void write_piece_division(const shown_piece& shown)
    {
        const message_piece& bits = shown.piece.bits;
        const bit_row message = bits.entering();
        // Divides again from the state the chain recorded for this piece, so its remainder is the
        // register that the states reach at the piece's last bit.
        const long_division division = divided(message, shown.state, generator_);
        out_ << "<h3>" << escaped(piece_heading(context_, shown.piece)) << ", from "
             << escaped(context_.register_value(shown.state)) << "</h3>\n<p>"
             << escaped(entering_text(context_, shown.piece)) << "</p>\n<p class='bits'>in order: ";
        // Each bit carries the step its entry leads to, the same number as the state after it, so
        // the script can mark the bit, its quotient digit and its subtraction together. The blank
        // before every eighth place only groups the digits for reading.
        for (unsigned place = 0; place < message.length; ++place) {
            out_ << (place % 8 == 0 && place != 0 ? " " : "") << "<span class='bit-in' data-step='"
                 << shown.bits_before + place + 1 << "' title='bit " << bits.bit_at(place) << "'>"
                 << (message.at(place) ? '1' : '0') << "</span>";
        }
        out_ << "</p>\n<pre>";
        write_labelled(out_, "quotient", marked_quotient(division.quotient, shown.bits_before));
        write_labelled(out_, "dividend", whole_row(division.dividend));
        for (const division_step& step : division.steps) {
            const subtraction_rows rows = rows_of(step, division, generator_);
            // A subtraction belongs to the step of the quotient bit that caused it: position 5 in
            // a word that starts after 32 bits is step 32 + 5 + 1 = 38. The span wraps both rows
            // so they are marked as one, and adds no characters that would shift the columns
            // inside the pre.
            out_ << "<span class='subtraction' data-step='" << shown.bits_before + step.position + 1 << "'>";
            write_labelled(out_, "", rows.generator);
            write_labelled(out_, "", rows.left);
            out_ << "</span>";
        }
        out_ << "</pre>\n<p>The remainder, " << escaped(context_.register_value(division.remainder))
             << ", is the register after it; each 1 of the quotient is a step whose feedback is 1.</p>\n";
    }

    // The quotient's row with each bit marked by the step that enters it:
    // its bits in order, in the division's columns.
    static std::string marked_quotient(const bit_row& quotient, std::uint64_t bits_before)
    {
        std::string marked;
        // Raised before it is written, and only for characters that are not blanks, so the first
        // digit after 32 earlier bits is marked 33. The blanks that align the row are kept but
        // take no step. This counts on the quotient having one digit for each message bit, zeros
        // included.
        std::uint64_t step = bits_before;
        for (const char each : whole_row(quotient)) {
            marked += each == ' ' ? std::string(1, each)
                                  : "<span class='quotient' data-step='" + std::to_string(++step) + "'>" +
                                        each + "</span>";
        }
        return marked;
    }

    void write_output_stage(std::uint32_t printed)
    {
        const std::uint32_t after = chain_.register_after;
        // Worked out again just to show the stage in between; the final value is the one passed
        // in. For width 8, a register of x1 reversed over 8 bits is x80, and an XOR with xFF then
        // gives x7F. Reversing over the width, not over 32 bits, keeps the value within the
        // register's width.
        const std::uint32_t reversed = unit_.reverse_out ? reversed_over(after, width()) : after;
        const std::string shown = context_.value(printed, width());
        out_ << "<section id='output'>\n<h2>From the register to the printed value</h2>\n<p>"
             << escaped(printing_sentence(context_)) << "</p>\n<div class='stage'>"
             << "<span class='box'>register after the message " << register_text(after) << "</span> &#8594; "
             << "<span class='box'>"
             << (unit_.reverse_out ? "reversed over " + std::to_string(width()) + " bits"
                                   : std::string("not reversed"))
             << ' ' << register_text(reversed) << "</span> &#8594; <span class='box'>&#8853; XOR "
             << register_text(unit_.xor_out)
             << "</span> &#8594; <span class='box'>printed <strong id='printed' "
             << "data-value='" << escaped(shown) << "'>" << escaped(shown) << "</strong></span></div>\n"
             << "</section>\n";
    }

    void write_states()
    {
        // A script element of type application/json is not executed, just kept as text for
        // JSON.parse. HTML entities are not decoded inside it, so nothing here goes through
        // escaped(); the contents are numbers, fixed keys and piece names.
        out_ << R"(<script type="application/json" id="states">{"width": )" << width() << R"(, "taps": [)";
        // count puts a comma before each term but the first one written, since terms missing from
        // the generator are passed over. The top term is listed too; the script filters it out
        // when it names the flipped cells, as it has no cell.
        for (unsigned term = width() + 1, count = 0; term-- > 0;) {
            if (((generator_.polynomial() >> term) & 1U) != 0) {
                out_ << (count++ == 0 ? "" : ", ") << term;
            }
        }
        out_ << R"(], "pieces": [)";
        for (std::size_t at = 0; at < chain_.shown.size(); ++at) {
            const shown_piece& shown = chain_.shown[at];
            // first and last are steps: a second word has 32 and 64, and its bit n is step first +
            // n. The script's word moves jump to the last of each piece.
            out_ << (at == 0 ? "" : ", ") << R"({"name": ")" << piece_name(shown.piece) << R"(", "first": )"
                 << shown.bits_before << R"(, "last": )" << shown.bits_before + shown.piece.bits.bit_count
                 << '}';
        }
        out_ << "],\n"
             << R"("states": [)";
        for (std::size_t at = 0; at < states_.size(); ++at) {
            const page_state& state = states_[at];
            // The order of the five numbers is the one in which the script unpacks a state, so a
            // change here needs the same change there. A line break after every eight states keeps
            // the lines of the page short.
            out_ << (at == 0       ? ""
                     : at % 8 == 0 ? ",\n"
                                   : ", ")
                 << '[' << state.step << ", " << state.value << ", " << state.bit << ", " << state.feedback
                 << ", " << state.piece << ']';
        }
        out_ << "]}</script>\n";
    }

    const explanation_context& context_;
    const crc_unit& unit_;
    const crc_generator& generator_;
    const explained_message& message_;
    std::ostream& out_;
    // Members are initialised in the order they are declared, not in that of the constructor's
    // list: chain_ needs unit_ and message_ set, and states_ needs chain_ and generator_, so this
    // order must stay.
    explained_chain chain_;
    std::vector<page_state> states_;
    circuit_geometry geometry_;
};

}  // namespace

std::uint32_t explain_page(const crc_unit& unit, const explained_message& message,
                           const explanation_request& request, std::ostream& out)
{
    // Stays empty when the message carries no addresses.
    const std::optional<std::uint64_t> first_address =
        message.addresses ? std::optional{message.addresses->begin} : std::nullopt;
    const explanation_context context{unit, message.from_file_bytes, request, out, first_address};
    // The writer is a temporary that refers to the local context, and both last until write() has
    // returned the printed value.
    return page_writer{context, message}.write();
}
