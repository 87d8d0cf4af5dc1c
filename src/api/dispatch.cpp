#include "fendrel/dispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace fendrel {

namespace {

constexpr Parameter Ref(std::string_view name) { return {name, Param_type::Variant, false, false}; }
constexpr Parameter Opt(std::string_view name) { return {name, Param_type::Variant, false, true}; }

bool Same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Is_omitted(const Variant& v) { return v.Is_error() && v.error_code() == Omitted_argument_code; }

// The automation runtime's coercion of an argument to a typed parameter.
Variant Coerced(const Variant& v, Param_type type) {
    if (v.Is_null() || v.Is_error()) Fail(Error_number::Type_mismatch);
    return type == Param_type::Date ? Variant::Date(To_date(v)) : Variant::I2(To_int16(v));
}

std::vector<Method_entry> Build_table() {
    const Parameter date_ref{"settlement", Param_type::Date, false, false};
    const Parameter date_val{"maturity", Param_type::Date, true, false};
    const Parameter months{"number_months", Param_type::Int16, false, false};
    auto by_value_opt = [](std::string_view name) { return Parameter{name, Param_type::Variant, true, true}; };
    return {
        {"Cashflow", 0x60030000,
         {date_ref, date_val, Opt("btype"), Opt("fst_rate"), by_value_opt("prev_d"), by_value_opt("next_d"),
          Opt("sub_rates"), Opt("n_marg"), Opt("cpy"), Opt("red_price"), Opt("cal_conv"), Opt("xd_date"),
          Opt("x_red"), Opt("is_imm"), Opt("cal_acc_only"), Opt("drate"), Opt("face_val"), Opt("fst_red"),
          Opt("last_red"), Opt("b_day_adj"), Opt("sat_sun"), Opt("pre_pmt"), Opt("bus_day_con"), Opt("Adj_pmts"),
          Opt("eq_coup"), Opt("eom_con"), Opt("f_hol"), Opt("v_hol"), Opt("sp")},
         [](fendrel& o, std::vector<Variant>& a) {
             return o.Cashflow(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                               a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24],
                               a[25], a[26], a[27], a[28]);
         }},
        {"KXNext_pay_date", 0x60030001,
         {Ref("settlement"), Ref("maturity_date"), Ref("cpy"), Ref("is_imm"), Opt("end_of_m"), Opt("eom_con"),
          Opt("cal_con")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXNext_pay_date(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }},
        {"KXPrevious_pay_date", 0x60030002,
         {Ref("settlement"), Ref("maturity_date"), Ref("cpy"), Ref("is_imm"), Opt("end_of_m"), Opt("eom_con"),
          Opt("cal_con")},
         [](fendrel& o, std::vector<Variant>& a) {
             return o.KXPrevious_pay_date(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
         }},
        {"KXDay_count_fraction", 0x60030003,
         {Ref("d2"), Ref("d1"), Ref("cal_con"), Opt("ppd"), Opt("npd"), Opt("cpy")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXDay_count_fraction(a[0], a[1], a[2], a[3], a[4], a[5]); }},
        {"KXAddmonth", 0x60030004,
         {Ref("startdate"), months, Ref("is_imm"), Opt("end_of_m"), Opt("eom_con"), Opt("cal_con")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXAddmonth(a[0], a[1], a[2], a[3], a[4], a[5]); }},
        {"KXNumber_of_days", 0x60030005,
         {Ref("d2"), Ref("d1"), Ref("cal_con")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXNumber_of_days(a[0], a[1], a[2]); }},
        {"KXBusiness_day", 0x60030006,
         {Ref("pay_date"), Ref("b_day_adj"), Ref("sat_sun"), Ref("cal_con"), Ref("bus_day_con"), Ref("f_hol"),
          Ref("v_hol")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXBusiness_day(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }},
        {"KXCf_keyratios", 0x60030007,
         {Ref("pmt_array"), Ref("red_price"), Ref("drate"), Opt("cal_con"), Opt("cpy")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXCf_keyratios(a[0], a[1], a[2], a[3], a[4]); }},
        {"KXAdd_days", 0x60030008,
         {Ref("d"), Ref("n"), Ref("cal_con")},
         [](fendrel& o, std::vector<Variant>& a) { return o.KXAdd_days(a[0], a[1], a[2]); }},
    };
}

}  // namespace

const std::vector<Method_entry>& Method_table() {
    static const std::vector<Method_entry> table = Build_table();
    return table;
}

const Method_entry* Find_method(std::string_view name) {
    for (const auto& m : Method_table())
        if (Same_name(m.name, name)) return &m;
    return nullptr;
}

const Method_entry* Find_method(int32_t dispid) {
    for (const auto& m : Method_table())
        if (m.dispid == dispid) return &m;
    return nullptr;
}

std::vector<Variant> Arrange_arguments(const Method_entry& method, std::vector<Variant> positional,
                                       const Named_arguments& named) {
    const std::size_t count = method.params.size();
    if (positional.size() > count)
        throw Usage_error(std::string(method.name) + " takes at most " + std::to_string(count) + " arguments");
    std::vector<Variant> args = std::move(positional);
    std::vector<bool> given(args.size(), true);
    args.resize(count, Variant::Missing());
    given.resize(count, false);
    for (const auto& [name, value] : named) {
        auto it = std::find_if(method.params.begin(), method.params.end(),
                               [&wanted = name](const Parameter& p) { return Same_name(p.name, wanted); });
        if (it == method.params.end())
            throw Usage_error(std::string(method.name) + " has no parameter named " + name);
        std::size_t index = static_cast<std::size_t>(it - method.params.begin());
        if (given[index]) throw Usage_error("argument " + std::string(it->name) + " given twice");
        args[index] = value;
        given[index] = true;
    }
    return args;
}

namespace {

// A number, date or array of them with nothing infinite or NaN in it.
bool Is_finite(const Variant& v) {
    switch (v.kind()) {
    case Kind::R4: return std::isfinite(v.r4());
    case Kind::R8:
    case Kind::Date: return std::isfinite(v.r8());
    case Kind::Array:
        for (const Variant& cell : v.array().cells())
            if (!Is_finite(cell)) return false;
        return true;
    default: return true;
    }
}

}  // namespace

Variant Invoke(fendrel& object, const Method_entry& method, std::vector<Variant>& args) {
    if (args.size() != method.params.size()) throw Usage_error("wrong number of arguments");
    std::vector<Variant> passed = args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Parameter& p = method.params[i];
        if (Is_omitted(args[i])) {
            if (!p.optional) Fail(Error_number::Argument_not_optional);
            continue;
        }
        if (p.type != Param_type::Variant) passed[i] = Coerced(args[i], p.type);
    }
    // By-reference arguments write back into the caller's variables, also when the
    // call fails, so defaults stored before a failure stay stored.
    auto write_back = [&] {
        for (std::size_t i = 0; i < args.size(); ++i)
            if (!method.params[i].by_value) args[i] = passed[i];
    };
    try {
        Variant result = method.invoke(object, passed);
        // A method that hands an argument back (a date left as it is, a year fraction)
        // must not pass an infinite or NaN value off as a result: that is an overflow, as
        // it is for every operation.
        if (!Is_finite(result)) Fail(Error_number::Overflow);
        write_back();
        return result;
    } catch (...) {
        write_back();
        throw;
    }
}

}  // namespace fendrel
