// What the methods, their parameters and the codes they take mean, in one table: the
// command line's help, the README's reference section, the Python module's docstrings and
// the type library's help strings are all made from it. Plain data of static storage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fendrel/codes.h"

namespace fendrel {

// The units a parameter is measured in, as the table names them.
namespace Unit {
inline constexpr std::string_view Date = "date";
inline constexpr std::string_view Dates = "list of dates";
inline constexpr std::string_view Days = "days";
inline constexpr std::string_view Days_or_date = "days or date";
inline constexpr std::string_view Months = "months";
inline constexpr std::string_view Percent = "percent a year";
inline constexpr std::string_view Percent_or_table = "percent a year, or a rate table";
inline constexpr std::string_view Percentage_points = "percentage points";
inline constexpr std::string_view Percent_of_nominal = "percent of nominal";
inline constexpr std::string_view Amount = "amount";
inline constexpr std::string_view Per_year = "per year";
inline constexpr std::string_view Flag = "flag";
inline constexpr std::string_view Code = "code";
inline constexpr std::string_view Text = "text";
inline constexpr std::string_view Table = "table";
inline constexpr std::string_view One_row_table = "one-row table";
// The units of key figures.
inline constexpr std::string_view Price = "per 100 nominal";
inline constexpr std::string_view Years = "years";
inline constexpr std::string_view Years_squared = "years squared";
}  // namespace Unit

// One value of a code, or one column of a table argument, and what it means. label: the
// short name a person may type instead of the code at the command line's and Python's
// doors (for a return type, the name of its key figure; for a driving type, the price type
// that names it); empty where the value has none. unit: a key figure's.
struct Code_meaning {
    std::string_view value;  // "0", "9 or more", "any other", "column 1", ...
    std::string_view meaning;
    std::string_view label = {};
    std::string_view unit = {};
};

// A named table of codes: day counts, business-day conventions, bond types, ...
struct Code_table {
    std::string_view name;   // as `fendrel codes NAME` takes it
    std::string_view title;  // one line
    std::span<const Code_meaning> values;
    std::string_view note = {};  // what holds beyond the single values; may be empty
    std::string_view label_table = {};  // the table whose labels name these values, when not this one
};

struct Parameter_meaning {
    std::string_view name;         // as in the dispatch table
    std::string_view description;  // one line
    std::string_view unit;         // one of Unit
    std::string_view codes = {};   // the code table of its values, or empty
};

struct Method_meaning {
    std::string_view name;
    std::string_view description;  // one line
    std::string_view result;       // one line
    std::span<const Parameter_meaning> params;  // in the dispatch table's order
};

// Every method, in the dispatch table's order.
std::span<const Method_meaning> Method_meanings();
const Method_meaning* Find_method_meaning(std::string_view name);  // case-insensitive

std::span<const Code_table> Code_tables();
// A code table by its name or by the name of a parameter that takes it; case-insensitive.
const Code_table* Find_code_table(std::string_view name);

// The key figure of a return type or of a horizon request: its label (the key of the
// command line's JSON figures, the Python module's names) and its meaning.
struct Key_figure {
    std::string_view label;
    std::string_view meaning;
    std::string_view unit;
};

// None for a return type that names no figure. margin_mode: the request of a bond of
// type 5, where return type 2 is the discount margin.
std::optional<Key_figure> Return_type_figure(int return_type, bool margin_mode);
Key_figure Horizon_figure();
// The accrued interest of a holding: minus cell (1,3) of its cash-flow table. No return type
// asks for it; the doors that value a position by names give it beside the key figures.
Key_figure Accrued_interest_figure();

// The labels a code table's values take, in the table's order; for the driving types also
// the labels of the return types of the same number.
std::vector<std::string_view> Code_labels(const Code_table& table);

// The value of the code a label names in a table, as the table writes it ("3", "\"eom\""),
// the label compared without regard to case. None for any other text.
std::optional<std::string_view> Code_value_labelled(const Code_table& table, std::string_view label);

// The driving type a price type names: a label of the driving-type table ("clean", ...),
// or the label of the key figure that the return type of the same number names, compared
// without regard to case. None for any other name.
std::optional<int> Driving_type_named(std::string_view price_type);

}  // namespace fendrel
