// The JSON form of a variant, both ways.
#include <algorithm>
#include <cmath>

#include "variant_text.h"

namespace fendrel {

using nlohmann::json;

namespace {

// {"vt":"KIND"} and {"vt":"KIND","value":VALUE}
void Open(Json_writer& out, std::string_view vt) {
    // The kind name goes out unescaped, so callers pass only plain literals. The object stays
    // open: each caller adds its value, if there is one, and the closing brace.
    out.Text("{\"vt\":\"");
    out.Text(vt);
    out.Text("\"");
}

void Write_tagged(Json_writer& out, std::string_view vt) {
    Open(out, vt);
    out.Text("}");
}

void Write_integer(Json_writer& out, std::string_view vt, int64_t value) {
    Open(out, vt);
    out.Text(",\"value\":");
    out.Integer(value);
    out.Text("}");
}

void Write_real(Json_writer& out, std::string_view vt, double value) {
    Open(out, vt);
    out.Text(",\"value\":");
    out.Real(value);
    out.Text("}");
}

void Write_bool(Json_writer& out, bool value) {
    Open(out, "Bool");
    out.Text(value ? ",\"value\":true}" : ",\"value\":false}");
}

void Write_string(Json_writer& out, const std::string& value) {
    Open(out, "String");
    out.Text(",\"value\":");
    out.String(value);
    out.Text("}");
}

// The serial, whole ones as integers, and its ISO text.
void Write_date(Json_writer& out, double serial) {
    Open(out, "Date");
    out.Text(",\"value\":");
    // Below 9e15 a whole double is exact and fits int64_t, so the cast loses nothing: 45000.0 goes
    // out as 45000, 45000.5 through Real. Infinities and NaN fail the test and never reach the
    // cast.
    if (std::trunc(serial) == serial && std::fabs(serial) < 9e15)
        out.Integer(static_cast<int64_t>(serial));
    else
        out.Real(serial);
    // Tagged_date takes the pair back only if this text reads as exactly the same serial, so the
    // two must keep telling one date.
    out.Text(",\"text\":");
    out.String(Format_date(serial));
    out.Text("}");
}

// The member pointer picks which end is listed: bounds 1..3 by 0..1 give [1,0] for lower and [3,1]
// for upper.
void Bound_list(Json_writer& out, const Variant_array& a, int32_t Array_bound::*end) {
    out.Text("[");
    for (std::size_t d = 0; d < a.bounds().size(); ++d) {
        if (d) out.Text(",");
        out.Integer(a.bounds()[d].*end);
    }
    out.Text("]");
}

// Cells nested with the first index outermost, from storage order (first index fastest).
void Nested(Json_writer& out, const Variant_array& a, std::size_t dim, std::vector<int32_t>& index) {
    const Array_bound& b = a.bounds()[dim];
    out.Text("[");
    // The counter is 64 bits wide, so that stepping past an upper bound of INT32_MAX cannot
    // overflow. Each level sets only its own slot of the shared index, and the innermost reads the
    // cell once all are set. A dimension with upper one below lower gives [].
    for (int64_t i = b.lower; i <= b.upper; ++i) {
        if (i != b.lower) out.Text(",");
        index[dim] = static_cast<int32_t>(i);
        if (dim + 1 == a.bounds().size())
            Write_json(out, a.at(index));
        else
            Nested(out, a, dim + 1, index);
    }
    out.Text("]");
}

void Write_array(Json_writer& out, const Variant_array& a) {
    Open(out, "Array");
    out.Text(",\"lbound\":");
    Bound_list(out, a, &Array_bound::lower);
    out.Text(",\"ubound\":");
    Bound_list(out, a, &Array_bound::upper);
    out.Text(",\"value\":");
    std::vector<int32_t> index(a.bounds().size());
    // Nested reads bounds()[0] at once, so an array without dimensions must not get there.
    if (a.bounds().empty())
        out.Text("[]");
    else
        Nested(out, a, 0, index);
    out.Text("}");
}

// Being noreturn, it can end functions such as Date_text and Read, which have no value to return
// at that point.
[[noreturn]] void Bad(const std::string& what) { throw Input_error(what); }

int64_t Integer(const json& j, int64_t low, int64_t high, const char* what) {
    if (!j.is_number_integer()) Bad(std::string(what) + " needs an integer value");
    // An unsigned value above INT64_MAX would turn negative in int64_t and could pass the range
    // check: 18446744073709551615 would read as -1. Held at INT64_MAX it fails, as long as callers
    // pass a smaller high.
    int64_t value = j.is_number_unsigned() && j.get<uint64_t>() > INT64_MAX ? INT64_MAX : j.get<int64_t>();
    if (value < low || value > high) Bad(std::string(what) + " value out of range");
    return value;
}

double Real(const json& j, const char* what) {
    if (!j.is_number()) Bad(std::string(what) + " needs a number value");
    return j.get<double>();
}

// The upper bound of a dimension of n items from 1 (or from 0, one less); beyond the 32-bit
// range it stays at the top, where the array's cell limit refuses it.
int32_t Last_index(std::size_t n) { return static_cast<int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// A list of lists is a table, rows first; any other list is 1-D from 0. Each item's JSON is
// freed once it is read, and each row once its cells are in the table.
Variant Bare_list(json& j) {
    // all_of is true for an empty list, so emptiness is tested first; otherwise j.front() below
    // would be called on a list with no items.
    const bool rows = !j.empty() && std::all_of(j.begin(), j.end(), [](const json& item) { return item.is_array(); });
    if (!rows) {
        // Three items give bounds 0..2; an empty list gives 0..-1, a dimension without cells.
        Variant_array a({{0, Last_index(j.size()) - 1}});
        for (std::size_t i = 0; i < j.size(); ++i) a.cells()[i] = From_json(std::move(j[i]));
        return Variant::Array(std::move(a));
    }
    // The width is taken before the loop, because reading the first row also frees it.
    const std::size_t columns = j.front().size();
    Variant_array a = Make_table(Last_index(j.size()), Last_index(columns));
    for (std::size_t r = 0; r < j.size(); ++r) {
        const Variant row = From_json(std::move(j[r]));
        if (row.array().cells().size() != columns) Bad("rows of different lengths");
        Set_table_row(a, r, row.array().cells());
    }
    return Variant::Array(std::move(a));
}

// Walks the bounds and the nested lists side by side. Check_shape must have passed first, since
// the items are indexed here without a check.
void Fill(Variant_array& a, json& list, std::size_t dim, std::vector<int32_t>& index) {
    const Array_bound& b = a.bounds()[dim];
    for (int64_t i = b.lower; i <= b.upper; ++i) {
        index[dim] = static_cast<int32_t>(i);
        // Lists count from 0 and dimensions from their lower bound: with bounds 5..7, index 5 is
        // item 0 and index 7 item 2.
        json& item = list[static_cast<std::size_t>(i - b.lower)];
        if (dim + 1 == a.bounds().size())
            a.at(index) = From_json(std::move(item));
        else
            Fill(a, item, dim + 1, index);
    }
}

// Checks the shape of the nested lists before any cell is allocated.
void Check_shape(const json& list, const std::vector<Array_bound>& bounds, std::size_t dim) {
    // Below an empty dimension there are no items to descend into, so bounds 1..0 by 1..3 match a
    // plain [].
    if (!list.is_array() || list.size() != static_cast<std::size_t>(bounds[dim].count()))
        Bad("array value does not match its bounds");
    if (dim + 1 < bounds.size())
        for (const auto& item : list) Check_shape(item, bounds, dim + 1);
}

Variant Tagged_array(json& j) {
    if (!j.contains("lbound") || !j.contains("ubound") || !j.contains("value")) Bad("Array needs lbound, ubound and value");
    const json &lb = j["lbound"], &ub = j["ubound"];
    if (!lb.is_array() || !ub.is_array() || lb.size() != ub.size() || lb.empty() || lb.size() > 60)
        Bad("Array bounds must be two lists of the same rank");
    std::vector<Array_bound> bounds;
    for (std::size_t d = 0; d < lb.size(); ++d) {
        auto lower = static_cast<int32_t>(Integer(lb[d], INT32_MIN, INT32_MAX, "lbound"));
        auto upper = static_cast<int32_t>(Integer(ub[d], INT32_MIN, INT32_MAX, "ubound"));
        // Upper may be one below lower, which is an empty dimension. The comparison is in 64 bits
        // because lower - 1 would overflow for INT32_MIN.
        if (static_cast<int64_t>(upper) < static_cast<int64_t>(lower) - 1) Bad("ubound below lbound - 1");
        bounds.push_back({lower, upper});
    }
    // A few bytes of bounds can name billions of cells, so the lists must prove the size before
    // the array is built.
    Check_shape(j["value"], bounds, 0);
    Variant_array a(bounds);
    std::vector<int32_t> index(bounds.size());
    if (!a.cells().empty()) Fill(a, j["value"], 0, index);
    return Variant::Array(std::move(a));
}

// The date of a text as the literal syntax reads it: YYYY-MM-DD, with a time, or date:SERIAL.
double Date_text(const json& text) {
    if (!text.is_string()) Bad("Date text must be a string");
    try {
        const Variant date = Parse_literal(text.get_ref<const std::string&>());
        // A literal of another kind falls through to the same refusal as a text that does not
        // parse.
        if (date.kind() == Kind::Date) return date.r8();
    } catch (const Input_error&) {
        // said below, for every text that is no date
    }
    Bad("Date text must be YYYY-MM-DD, YYYY-MM-DDTHH:MM:SS or date:SERIAL");
}

// A date by its serial, its text, or both; the serial is the date, and a text beside it
// must name the same one.
Variant Tagged_date(json& j) {
    if (!j.contains("value") && !j.contains("text")) Bad("Date needs a value or a text");
    if (!j.contains("value")) return Variant::Date(Date_text(j["text"]));
    const double serial = Real(j["value"], "Date");
    // The limit is the end of the last day, not its start, so that a time on that day, such as
    // Max_serial_date + 0.75, is still accepted.
    if (serial < Min_serial_date || serial >= Max_serial_date + 1) Bad("Date outside 100..9999");
    if (j.contains("text") && Date_text(j["text"]) != serial)
        Bad("Date value and text disagree: the value is " + Format_date(serial) + ", the text " +
            Quoted_input(j["text"].get_ref<const std::string&>()));
    return Variant::Date(serial);
}

Variant Tagged_value(json& j) {
    if (!j["vt"].is_string()) Bad("vt must be a string");
    const std::string vt = j["vt"].get<std::string>();
    // These four come before the check for a value: Empty and Null have none, Array checks its own
    // members, and Date may come with a text alone.
    if (vt == "Empty") return Variant();
    if (vt == "Null") return Variant::Null();
    if (vt == "Array") return Tagged_array(j);
    if (vt == "Date") return Tagged_date(j);
    if (!j.contains("value")) Bad(Quoted_input(vt) + " needs a value");
    const json& value = j["value"];
    if (vt == "I2") return Variant::I2(static_cast<int16_t>(Integer(value, INT16_MIN, INT16_MAX, "I2")));
    if (vt == "I4") return Variant::I4(static_cast<int32_t>(Integer(value, INT32_MIN, INT32_MAX, "I4")));
    if (vt == "R4") {
        const double x = Real(value, "R4");
        // Checked before the cast, because converting a double beyond float's range is undefined.
        if (!Fits_single(x)) Bad("R4 value out of range");
        return Variant::R4(static_cast<float>(x));
    }
    if (vt == "R8") return Variant::R8(Real(value, "R8"));
    if (vt == "String") {
        if (!value.is_string()) Bad("String needs a string value");
        return Variant::String(To_utf16(value.get_ref<const std::string&>()));
    }
    if (vt == "Bool") {
        if (!value.is_boolean()) Bad("Bool needs true or false");
        return Variant::Bool(value.get<bool>());
    }
    // The range spans signed and unsigned 32-bit forms, so a code may be written either way:
    // 2147500037 and -2147467259 give the same Error.
    if (vt == "Error") return Variant::Error(static_cast<int32_t>(Integer(value, INT32_MIN, UINT32_MAX, "Error")));
    Bad("unknown vt " + Quoted_input(vt));
}

// nlohmann-json's own destructor moves the items of a list aside before freeing them, which
// takes as much memory again as a long list; freed depth first, the list needs nothing more.
void Release(json& j) {
    if (j.is_array()) {
        auto& items = j.get_ref<json::array_t&>();
        for (auto& item : items) Release(item);
        // Swapping with an empty list gives up the storage too, which clear() would keep. The
        // items are already null by then, so the library's destructor finds nothing nested to set
        // aside.
        json::array_t().swap(items);
    } else if (j.is_object()) {
        for (auto& [name, value] : j.get_ref<json::object_t&>()) Release(value);
    }
    j = nullptr;
}

Variant Read(json& j) {
    if (j.is_object()) {
        if (!j.contains("vt")) Bad("a variant object needs vt");
        return Tagged_value(j);
    }
    if (j.is_null()) return Variant::Null();
    if (j.is_boolean()) return Variant::Bool(j.get<bool>());
    if (j.is_number_integer()) {
        // Integers too large for int64_t become doubles, rounded where needed: 9223372036854775808
        // becomes an R8. This must come before the signed read below, which would make them
        // negative.
        if (j.is_number_unsigned() && j.get<uint64_t>() > INT64_MAX) return Variant::R8(j.get<double>());
        return Narrowest_integer(j.get<int64_t>());
    }
    if (j.is_number()) return Variant::R8(j.get<double>());
    if (j.is_string()) return Variant::String(To_utf16(j.get_ref<const std::string&>()));
    if (j.is_array()) return Bare_list(j);
    Bad("not a variant");
}

}  // namespace

// Array cells come back here through Nested, so each carries its own tag, and a bare list that was
// read in goes out as a tagged Array.
void Write_json(Json_writer& out, const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty: return Write_tagged(out, "Empty");
    case Kind::Null: return Write_tagged(out, "Null");
    case Kind::I2: return Write_integer(out, "I2", v.i2());
    case Kind::I4: return Write_integer(out, "I4", v.i4());
    case Kind::R4: return Write_real(out, "R4", v.r4());
    case Kind::R8: return Write_real(out, "R8", v.r8());
    case Kind::Date: return Write_date(out, v.r8());
    case Kind::String: return Write_string(out, To_utf8(v.text()));
    case Kind::Object: return Write_tagged(out, "Object");
    case Kind::Error: return Write_integer(out, "Error", v.error_code());
    case Kind::Bool: return Write_bool(out, v.boolean());
    case Kind::Array: return Write_array(out, v.array());
    }
}

// The rvalue reference moves nothing by itself: Read works on the caller's JSON in place and
// Release then leaves it null. Bare_list and Fill rely on this to free each item as they go, while
// the list around it keeps its size. If Read throws, Release is skipped and the rest stays with
// its owner.
Variant From_json(json&& j) {
    Variant v = Read(j);
    Release(j);
    return v;
}

}  // namespace fendrel
