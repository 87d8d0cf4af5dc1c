// fendrel value: one bond by the words of a portfolio's columns, NAME=VALUE, valued as a
// portfolio of one row and printed as a table, JSON or the portfolio's CSV.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fendrel {

// words: value's words and options as they stand; format: as the options before them ask;
// help: value's own, for value ... --help.
int Value_command(const std::vector<std::string>& words, std::string format, const std::string& help);

// A word of value that is no parameter of Cashflow: price, price_type, figures, ...
bool Is_position_word(std::string_view name);

// One bond valued at a price, as a person types it.
extern const std::string Value_example;

}  // namespace fendrel
