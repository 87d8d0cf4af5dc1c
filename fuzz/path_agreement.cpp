#include "path_agreement.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>

#include "fendrel/meanings.h"
#include "same_variant.h"

namespace fendrel {

namespace {

class Value_object : public Variant_object {
public:
    explicit Value_object(Variant value) : value_(std::move(value)) {}
    Variant Default_value() const override { return value_; }
    std::vector<Variant> Elements() const override { return {}; }

private:
    Variant value_;
};

Variant Object_of(Variant value) { return Variant::Object(std::make_shared<Value_object>(std::move(value))); }

// A holiday list enumerates an object's elements rather than read its default value.
bool Is_holiday_list(const Parameter& parameter) { return parameter.name.ends_with("_hol"); }

// The tables that the engine reads through an object: the cash-flow array, the request
// and the rate tables. Any other table given as an object is no table.
bool Is_resolved_table(const Parameter& parameter) {
    for (const std::string_view name : {"pmt_array", "drate", "fst_rate", "sub_rates"})
        if (parameter.name == name) return true;
    return false;
}

// A code or a flag is only compared or tested: a 32-bit integer reads as the 16-bit one.
// Where a value is counted with (dates, days, amounts, a frequency), arithmetic keeps the
// wider kind of its operands (a 32-bit integer times a single is a double).
bool Is_only_compared(const Method_entry& method, std::size_t index) {
    const std::string_view unit = Find_method_meaning(method.name)->params[index].unit;
    return unit == Unit::Code || unit == Unit::Flag;
}

// What a client reading a value meets: objects by their default values, as far as they go.
Variant Read_through(const Variant& v, int depth = 0) {
    if (v.Is_object()) return depth > 64 ? v : Read_through(v.object().Default_value(), depth + 1);
    if (!v.Is_array()) return v;
    Variant copy = v;
    for (Variant& cell : copy.array_for_update().cells()) cell = Read_through(cell, depth);
    return copy;
}

std::string Number_text(double x) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, end);
}

std::string Described(const Variant_array& a) {
    std::string out = "array(";
    for (std::size_t d = 0; d < a.bounds().size(); ++d)
        out += (d ? ", " : "") + std::to_string(a.bounds()[d].lower) + ".." + std::to_string(a.bounds()[d].upper);
    out += ")[";
    for (std::size_t i = 0; i < a.cells().size(); ++i) out += (i ? ", " : "") + Described(a.cells()[i]);
    return out + "]";
}

std::string Described(const std::optional<Variant>& result) { return result ? Described(*result) : "(none)"; }

}  // namespace

std::optional<Variant> Widened(const Variant& value, Widening widening, const Method_entry& method,
                              std::size_t index) {
    const Parameter& parameter = method.params[index];
    switch (widening) {
    case Widening::Flag_as_integer:
        if (value.kind() == Kind::Bool && Is_only_compared(method, index)) return Variant::I2(value.i2());
        return std::nullopt;
    case Widening::Short_as_long:
        if (value.kind() == Kind::I2 && Is_only_compared(method, index)) return Variant::I4(value.i2());
        return std::nullopt;
    case Widening::As_object:
        // Numbers, dates, flags and the tables read through objects: a missing value (Error,
        // Null) would no longer be missing, Empty no longer an empty cell, and the
        // end-of-month option compares a string as it stands.
        if (Is_holiday_list(parameter)) return std::nullopt;
        if (!value.Is_numeric() && !(value.Is_array() && Is_resolved_table(parameter))) return std::nullopt;
        return Object_of(value);
    case Widening::Cells_as_objects: {
        if (!value.Is_array()) return std::nullopt;
        Variant copy = value;
        bool widened = false;
        for (Variant& cell : copy.array_for_update().cells())
            if (cell.kind() == Kind::Date || cell.kind() == Kind::R8) {
                cell = Object_of(cell);
                widened = true;
            }
        if (!widened) return std::nullopt;
        return copy;
    }
    }
    return std::nullopt;
}

Answer Answer_of(const Method_entry& method, std::vector<Variant> args) {
    Answer answer;
    {
        Message_sink_scope sink([&](const std::string& text) { answer.messages.push_back(text); });
        ::fendrel::fendrel object;
        try {
            answer.result = Invoke(object, method, args);
        } catch (const Automation_error& e) {
            answer.error_number = e.number();
            answer.error_description = e.what();
        }
    }
    answer.args = std::move(args);
    return answer;
}

std::string Disagreement(const std::vector<Variant>& given_args, const Answer& given,
                         const std::vector<Variant>& widened_args, const Answer& widened) {
    // An argument handed back as the result, put into a cell of it, or copied into another
    // argument as its default, is the widened one in the widened call (or what a client
    // reads from that).
    const auto copied = [&](const Variant& from_given, const Variant& from_widened) {
        for (std::size_t i = 0; i < given_args.size(); ++i)
            if (Same_variant(from_given, given_args[i]) && (Same_variant(from_widened, widened_args[i]) ||
                                                            Same_variant(from_widened, Read_through(widened_args[i]))))
                return true;
        return false;
    };
    const std::function<bool(const Variant&, const Variant&)> agree = [&](const Variant& g, const Variant& w) {
        if (Same_variant(Read_through(g), Read_through(w)) || copied(g, w)) return true;
        if (!g.Is_array() || !w.Is_array() || !Same_shape(g.array(), w.array())) return false;
        for (std::size_t i = 0; i < g.array().cells().size(); ++i)
            if (!agree(g.array().cells()[i], w.array().cells()[i])) return false;
        return true;
    };
    const bool same_result = given.result.has_value() == widened.result.has_value() &&
                             (!given.result || agree(*given.result, *widened.result));
    if (!same_result) return "result " + Described(given.result) + " / " + Described(widened.result);
    if (given.error_number != widened.error_number || given.error_description != widened.error_description)
        return "error " + std::to_string(given.error_number) + " " + given.error_description + " / " +
               std::to_string(widened.error_number) + " " + widened.error_description;
    if (given.messages != widened.messages)
        return "messages " + std::to_string(given.messages.size()) + " / " + std::to_string(widened.messages.size());
    for (std::size_t i = 0; i < given_args.size(); ++i) {
        const Variant &before = given.args[i], &after = widened.args[i];
        if (!agree(before, after))
            return "argument " + std::to_string(i + 1) + " after the call " + Described(before) + " / " +
                   Described(after);
    }
    return "";
}

// Every kind with its payload, exactly.
std::string Described(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty: return "empty";
    case Kind::Null: return "null";
    case Kind::I2: return "i2:" + std::to_string(v.i2());
    case Kind::I4: return "i4:" + std::to_string(v.i4());
    case Kind::R4: return "r4:" + Number_text(v.r4());
    case Kind::R8: return "r8:" + Number_text(v.r8());
    case Kind::Date: return "date:" + Number_text(v.r8());
    case Kind::String: {
        std::string out = "str:\"";
        for (char16_t c : v.text()) {
            if (c >= 0x20 && c < 0x7f) {
                out.push_back(static_cast<char>(c));
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            }
        }
        return out + "\"";
    }
    case Kind::Object: {
        std::string out = "object(default " + Described(v.object().Default_value()) + ", elements [";
        const auto elements = v.object().Elements();
        for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? ", " : "") + Described(elements[i]);
        return out + "])";
    }
    case Kind::Error:
        return v.error_code() == Omitted_argument_code ? "missing" : "error:" + std::to_string(v.error_code());
    case Kind::Bool: return v.boolean() ? "true" : "false";
    case Kind::Array: return Described(v.array());
    }
    return "?";
}

}  // namespace fendrel
