#pragma once

// crcwords' help, its list of models, and the message of an option that
// getopt refuses.

#include <ostream>
#include <string>
#include <string_view>

// The help of --help, and the models of --model=list.
void print_usage(std::ostream& out);
void print_models(std::ostream& out);

// Why getopt_long refused `argument`; `first_letter` tells whether the
// refused letter is the argument's first, and `option_code` is its optopt.
// An argument of - and a digit is a negative number: it is refused as a
// word, which `as_word` then says.
std::string refused_option(std::string_view argument, bool first_letter, int option_code, bool& as_word);
