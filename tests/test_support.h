// Helpers shared by the test programs: values of each kind, lists, tables and the test
// bonds, automation objects, the error number of a failing call and dates as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fendrel/variant.h"

namespace fendrel {

// Values of each kind, as the tests write them.
inline Variant Date(int y, int m, int d) { return Variant::Date(Make_date(y, m, d)); }
inline Variant I2(int16_t x) { return Variant::I2(x); }
inline Variant R8(double x) { return Variant::R8(x); }
inline Variant Bool(bool x) { return Variant::Bool(x); }
inline const Variant True = Variant::Bool(true);
inline const Variant False = Variant::Bool(false);
inline Variant Text(const char16_t* s) { return Variant::String(s); }

// A list with lower bound 1, as clients pass holiday lists.
inline Variant List_from_1(std::vector<Variant> elements) {
    Variant_array list({{1, static_cast<int32_t>(elements.size())}});
    list.cells() = std::move(elements);
    return Variant::Array(std::move(list));
}

// A list with lower bound 0, as the engine stores its default holiday list.
inline Variant List_from_0(std::vector<Variant> elements) {
    Variant_array list({{0, static_cast<int32_t>(elements.size()) - 1}});
    list.cells() = std::move(elements);
    return Variant::Array(std::move(list));
}

// A table of the given rows, both lower bounds 1 unless the index of the first row is given.
inline Variant Table_of(const std::vector<std::vector<Variant>>& rows, int32_t first_row = 1) {
    const auto columns = static_cast<int32_t>(rows.empty() ? 0 : rows[0].size());
    const auto last_row = first_row + static_cast<int32_t>(rows.size()) - 1;
    Variant_array table({{first_row, last_row}, {1, columns}});
    for (int32_t r = 0; r < static_cast<int32_t>(rows.size()); ++r)
        for (int32_t c = 0; c < columns; ++c) table.at({first_row + r, c + 1}) = rows[r][c];
    return Variant::Array(std::move(table));
}

// A key-ratio request: one row of cells, both lower bounds 1.
inline Variant Request(std::vector<Variant> cells) { return Table_of({std::move(cells)}); }

// One payment row of a cash-flow array.
struct Payment_row {
    Variant date, redemption, interest;
};

// A cash-flow array: row 1 the settlement date and minus the accrued interest, then the
// payment rows.
inline Variant Cash_flows(const Variant& settlement, double minus_accrued, const std::vector<Payment_row>& payments) {
    std::vector<std::vector<Variant>> rows = {{settlement, Variant(), R8(minus_accrued)}};
    for (const Payment_row& p : payments) rows.push_back({p.date, p.redemption, p.interest});
    return Table_of(rows);
}

// The two-year test bond of the key-ratio tests: settled on 1 January 2001, 5 paid on
// 1 January 2002 and 105 on 1 January 2003.
inline Variant Two_year_bond(double minus_accrued = 0) {
    return Cash_flows(Date(2001, 1, 1), minus_accrued,
                      {{Date(2002, 1, 1), R8(0), R8(5)}, {Date(2003, 1, 1), R8(100), R8(5)}});
}

// The cells of an array as numbers, in storage order.
inline std::vector<double> Numbers(const Variant& array) {
    std::vector<double> numbers;
    for (const Variant& cell : array.array().cells()) numbers.push_back(To_double(cell));
    return numbers;
}

// An automation object as a client passes one: a cell or a range answers with its default
// value, a collection enumerates its elements.
class Client_object : public Variant_object {
public:
    explicit Client_object(Variant default_value, std::vector<Variant> elements = {})
        : default_value_(std::move(default_value)), elements_(std::move(elements)) {}
    Variant Default_value() const override { return default_value_; }
    std::vector<Variant> Elements() const override { return elements_; }

private:
    Variant default_value_;
    std::vector<Variant> elements_;
};

// An object whose default value is `value`, as a cell or a range is.
inline Variant Object_of(Variant value, std::vector<Variant> elements = {}) {
    return Variant::Object(std::make_shared<Client_object>(std::move(value), std::move(elements)));
}

// A collection: the given elements, and Empty as its default value.
inline Variant Collection(std::vector<Variant> elements) { return Object_of(Variant(), std::move(elements)); }

// The automation error number a call fails with; 0 when it does not fail.
template <typename Call>
int Error_of(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const Automation_error& e) {
        return e.number();
    }
    return 0;
}

// A serial date as YYYY-MM-DD.
inline std::string Iso(double serial) { return Iso_date_text(serial); }

inline std::string Iso(const Variant& date) { return Iso(To_date(date)); }

}  // namespace fendrel
