// Codes by their labels: where a person types a method's argument as text, a bare word may
// name a code of the parameter's code table (btype=bullet, bus_day_con=modified_following,
// drate=[[97.25, clean, false, yield_annual]]). The automation contract keeps the numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendrel/dispatch.h"
#include "fendrel/meanings.h"
#include "variant_text.h"

namespace fendrel {

// The code a label names in a table, as the engine takes it: a 16-bit integer, or the option
// word as a string; the label compared without regard to case. None for any other text.
std::optional<Variant> Code_labelled(const Code_table& table, std::string_view label);

// The labels of a table as a bare word of a literal reads them; a word that is no label
// fails with what the table's labels are, and the nearest.
Word_meaning Labels_of(const Code_table& table);

// The code table of a method's parameter when its codes have labels (btype, cal_conv, ...);
// none for any other parameter.
const Code_table* Labelled_codes(const Method_entry& method, std::size_t parameter);

// Reads a method's arguments from their literal text, with the labels of each parameter's
// codes, looked up once: a portfolio reads every cell of every row this way.
class Argument_reader {
public:
    explicit Argument_reader(const Method_entry& method);

    // A literal that cannot be read fails with an Input_error that names the parameter and
    // says what it takes.
    Variant Read(std::size_t parameter, const std::string& text) const;

private:
    struct Reading {
        std::string name;
        std::string_view unit;
        Word_meaning labels;
    };
    std::vector<Reading> readings_;
};

}  // namespace fendrel
