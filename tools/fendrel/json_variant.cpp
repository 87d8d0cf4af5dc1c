// The JSON form of a variant, both ways.
#include <cmath>

#include "cli.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The ordered form of json keeps members as they were added, so vt comes first in the output.
ordered_json Tagged(const char* vt) { return ordered_json{{"vt", vt}}; }

ordered_json Tagged(const char* vt, ordered_json value) {
    ordered_json j = Tagged(vt);
    j["value"] = std::move(value);
    return j;
}

// Writes a whole number without a decimal point, 45000 and not 45000.0. The limit lies below 2^53,
// where a double still holds every integer exactly and the cast cannot overflow.
ordered_json Number(double x) {
    if (std::trunc(x) == x && std::fabs(x) < 9e15) return static_cast<int64_t>(x);
    return x;
}

// Cells nested with the first index outermost, from storage order (first index fastest).
ordered_json Nested(const Variant_array& a, std::size_t dim, std::vector<int32_t>& index) {
    ordered_json list = ordered_json::array();
    const Array_bound& b = a.bounds()[dim];
    // All levels share index: each sets its own dimension, and the innermost reads the cell once
    // every position is set. Bounds 1..2 by 1..3 give two lists of three cells.
    for (int32_t i = b.lower; i <= b.upper; ++i) {
        index[dim] = i;
        list.push_back(dim + 1 == a.bounds().size() ? To_json(a.at(index)) : Nested(a, dim + 1, index));
    }
    return list;
}

// Being noreturn, it can end a function that returns a value, as in Tagged_value and From_json.
[[noreturn]] void Bad(const std::string& what) { throw Input_error(what); }

int64_t Integer(const json& j, int64_t low, int64_t high, const char* what) {
    if (!j.is_number_integer()) Bad(std::string(what) + " needs an integer value");
    // An unsigned number above INT64_MAX would turn negative in the conversion and might pass the
    // range check. It is held at INT64_MAX instead, which is above the high limit of each caller,
    // so it is refused.
    int64_t value = j.is_number_unsigned() && j.get<uint64_t>() > INT64_MAX ? INT64_MAX : j.get<int64_t>();
    if (value < low || value > high) Bad(std::string(what) + " value out of range");
    return value;
}

double Real(const json& j, const char* what) {
    if (!j.is_number()) Bad(std::string(what) + " needs a number value");
    return j.get<double>();
}

// Picks the narrowest type that holds the value: 32767 becomes I2, 32768 becomes I4 and 2147483648
// becomes R8, which may round beyond 2^53.
Variant Bare_integer(int64_t value) {
    if (value >= INT16_MIN && value <= INT16_MAX) return Variant::I2(static_cast<int16_t>(value));
    if (value >= INT32_MIN && value <= INT32_MAX) return Variant::I4(static_cast<int32_t>(value));
    return Variant::R8(static_cast<double>(value));
}

Variant Bare_list(const json& j) {
    std::vector<Variant> items;
    // Only a list that is not empty and holds nothing but lists is a table; [[1,2],3] stays a
    // one-dimensional array whose first cell is an array.
    bool rows = !j.empty();
    for (const auto& item : j) {
        items.push_back(From_json(item));
        rows = rows && item.is_array();
    }
    if (!rows) {
        // Bounds start at 0 here, unlike the table below, which starts at 1. An empty list gets
        // 0..-1, that is, no cells.
        Variant_array a({{0, static_cast<int32_t>(items.size()) - 1}});
        a.cells() = std::move(items);
        return Variant::Array(std::move(a));
    }
    const std::size_t columns = j.front().size();
    Variant_array a = Make_table(static_cast<int32_t>(items.size()), static_cast<int32_t>(columns));
    for (std::size_t r = 0; r < items.size(); ++r) {
        const auto& row = items[r].array().cells();
        // The items have already been through From_json, so each row is an array variant whose
        // cells are copied across; the first row sets the width.
        if (row.size() != columns) Bad("rows of different lengths");
        for (std::size_t c = 0; c < columns; ++c)
            a.at({static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1)}) = row[c];
    }
    return Variant::Array(std::move(a));
}

void Fill(Variant_array& a, const json& list, std::size_t dim, std::vector<int32_t>& index) {
    const Array_bound& b = a.bounds()[dim];
    if (!list.is_array() || list.size() != static_cast<std::size_t>(b.count()))
        Bad("array value does not match its bounds");
    for (int32_t i = b.lower; i <= b.upper; ++i) {
        index[dim] = i;
        // JSON positions start at 0 whatever the lower bound: with bounds 5..7, index 5 reads item
        // 0.
        const json& item = list[static_cast<std::size_t>(i - b.lower)];
        if (dim + 1 == a.bounds().size())
            a.at(index) = From_json(item);
        else
            Fill(a, item, dim + 1, index);
    }
}

// Checks the shape of the nested lists before any cell is allocated.
void Check_shape(const json& list, const std::vector<Array_bound>& bounds, std::size_t dim) {
    // Runs before the array is built, so a short list that claims huge bounds is refused without
    // the memory being asked for.
    if (!list.is_array() || list.size() != static_cast<std::size_t>(bounds[dim].count()))
        Bad("array value does not match its bounds");
    if (dim + 1 < bounds.size())
        for (const auto& item : list) Check_shape(item, bounds, dim + 1);
}

Variant Tagged_array(const json& j) {
    if (!j.contains("lbound") || !j.contains("ubound") || !j.contains("value")) Bad("Array needs lbound, ubound and value");
    const json &lb = j["lbound"], &ub = j["ubound"];
    if (!lb.is_array() || !ub.is_array() || lb.size() != ub.size() || lb.empty() || lb.size() > 60)
        Bad("Array bounds must be two lists of the same rank");
    std::vector<Array_bound> bounds;
    for (std::size_t d = 0; d < lb.size(); ++d) {
        auto lower = static_cast<int32_t>(Integer(lb[d], INT32_MIN, INT32_MAX, "lbound"));
        auto upper = static_cast<int32_t>(Integer(ub[d], INT32_MIN, INT32_MAX, "ubound"));
        // An upper bound one below the lower is an empty dimension, such as 1..0. The sum is done
        // in 64 bits because INT32_MIN - 1 does not fit in 32.
        if (static_cast<int64_t>(upper) < static_cast<int64_t>(lower) - 1) Bad("ubound below lbound - 1");
        bounds.push_back({lower, upper});
    }
    Check_shape(j["value"], bounds, 0);
    Variant_array a(bounds);
    std::vector<int32_t> index(bounds.size());
    if (!a.cells().empty()) Fill(a, j["value"], 0, index);
    return Variant::Array(std::move(a));
}

// The caller must have checked that vt is there, as indexing a const json by a missing key is
// undefined. Object, which To_json can write, is refused here as unknown.
Variant Tagged_value(const json& j) {
    if (!j["vt"].is_string()) Bad("vt must be a string");
    const std::string vt = j["vt"].get<std::string>();
    if (vt == "Empty") return Variant();
    if (vt == "Null") return Variant::Null();
    if (vt == "Array") return Tagged_array(j);
    // Comes after Empty and Null, which carry no value, and Array, which reports its missing
    // members itself.
    if (!j.contains("value")) Bad(vt + " needs a value");
    const json& value = j["value"];
    if (vt == "I2") return Variant::I2(static_cast<int16_t>(Integer(value, INT16_MIN, INT16_MAX, "I2")));
    if (vt == "I4") return Variant::I4(static_cast<int32_t>(Integer(value, INT32_MIN, INT32_MAX, "I4")));
    if (vt == "R4") return Variant::R4(static_cast<float>(Real(value, "R4")));
    if (vt == "R8") return Variant::R8(Real(value, "R8"));
    if (vt == "Date") {
        double serial = Real(value, "Date");
        // The upper limit is exclusive and one day further on, so that times during the last day
        // are accepted.
        if (serial < Min_serial_date || serial >= Max_serial_date + 1) Bad("Date outside 100..9999");
        return Variant::Date(serial);
    }
    if (vt == "String") {
        if (!value.is_string()) Bad("String needs a string value");
        return Variant::String(To_utf16(value.get<std::string>()));
    }
    if (vt == "Bool") {
        if (!value.is_boolean()) Bad("Bool needs true or false");
        return Variant::Bool(value.get<bool>());
    }
    // Takes a 32-bit code in signed or unsigned form: 4294967295 and -1 give the same error.
    if (vt == "Error") return Variant::Error(static_cast<int32_t>(Integer(value, INT32_MIN, UINT32_MAX, "Error")));
    Bad("unknown vt " + vt);
}

}  // namespace

ordered_json To_json(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty: return Tagged("Empty");
    case Kind::Null: return Tagged("Null");
    case Kind::I2: return Tagged("I2", v.i2());
    case Kind::I4: return Tagged("I4", v.i4());
    // Widening is exact, so the number may show more digits than expected, 0.1 as
    // 0.10000000149011612, but narrows back to the same float.
    case Kind::R4: return Tagged("R4", static_cast<double>(v.r4()));
    case Kind::R8: return Tagged("R8", v.r8());
    case Kind::Date: {
        ordered_json j = Tagged("Date", Number(v.r8()));
        // The text is for people reading the output; Tagged_value goes by the serial alone.
        j["text"] = Format_date(v.r8());
        return j;
    }
    case Kind::String: return Tagged("String", To_utf8(v.text()));
    case Kind::Object: return Tagged("Object");
    case Kind::Error: return Tagged("Error", v.error_code());
    case Kind::Bool: return Tagged("Bool", v.boolean());
    case Kind::Array: {
        const Variant_array& a = v.array();
        ordered_json j = Tagged("Array");
        ordered_json lower = ordered_json::array(), upper = ordered_json::array();
        for (const auto& b : a.bounds()) {
            lower.push_back(b.lower);
            upper.push_back(b.upper);
        }
        j["lbound"] = lower;
        j["ubound"] = upper;
        std::vector<int32_t> index(a.bounds().size());
        j["value"] = a.cells().empty() ? ordered_json::array() : Nested(a, 0, index);
        return j;
    }
    }
    return Tagged("Empty");
}

// Reads both the tagged form and bare JSON values, and calls itself through Bare_list and Fill for
// nested ones. A bare null is Null; Empty can only be given by its tag.
Variant From_json(const json& j) {
    if (j.is_object()) {
        if (!j.contains("vt")) Bad("a variant object needs vt");
        return Tagged_value(j);
    }
    if (j.is_null()) return Variant::Null();
    if (j.is_boolean()) return Variant::Bool(j.get<bool>());
    // Must come before the is_number test, which also holds for integers: 1 becomes I2, while 1.0
    // becomes R8.
    if (j.is_number_integer()) {
        // Such a number does not fit int64_t and would come out negative, so it goes to R8,
        // perhaps rounded.
        if (j.is_number_unsigned() && j.get<uint64_t>() > INT64_MAX) return Variant::R8(j.get<double>());
        return Bare_integer(j.get<int64_t>());
    }
    if (j.is_number()) return Variant::R8(j.get<double>());
    if (j.is_string()) return Variant::String(To_utf16(j.get<std::string>()));
    if (j.is_array()) return Bare_list(j);
    Bad("not a variant");
}
