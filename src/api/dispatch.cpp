#include "fendrel/dispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

namespace fendrel {

namespace {

bool Same_letter(char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
}

// The fewest letters to insert, drop or change to make one name the other.
std::size_t Edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (Same_letter(a[i - 1], b[j - 1]) ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace

bool Same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same_letter);
}

std::string Did_you_mean(std::string_view wanted, const std::vector<std::string_view>& names) {
    // A third of the letters wrong, or one letter in a short name, still reads as a typing slip.
    const std::size_t near_enough = std::max<std::size_t>(1, (wanted.size() + 2) / 3);
    std::string_view closest;
    std::size_t closest_distance = near_enough + 1;
    for (std::string_view name : names) {
        const std::size_t distance = Edit_distance(wanted, name);
        if (distance < closest_distance) {
            closest = name;
            closest_distance = distance;
        }
    }
    return closest.empty() ? "" : "; did you mean " + std::string(closest) + "?";
}

namespace {

bool Is_omitted(const Variant& v) { return v.Is_error() && v.error_code() == Omitted_argument_code; }

// The automation runtime's coercion of an argument to a typed parameter.
Variant Coerced(const Variant& v, Param_type type) {
    if (v.Is_null() || v.Is_error()) Fail(Error_number::Type_mismatch);
    return type == Param_type::Date ? Variant::Date(To_date(v)) : Variant::I2(To_int16(v));
}

// A parameter and the member of the method's arguments struct that holds it.
template <class Arguments>
struct Member_parameter {
    Parameter parameter;
    Variant Arguments::*member;
};

template <class Arguments>
Member_parameter<Arguments> Ref(std::string_view name, Variant Arguments::*member) {
    return {{name, Param_type::Variant, false, false}, member};
}

template <class Arguments>
Member_parameter<Arguments> Opt(std::string_view name, Variant Arguments::*member) {
    return {{name, Param_type::Variant, false, true}, member};
}

template <class Arguments>
Member_parameter<Arguments> By_value_opt(std::string_view name, Variant Arguments::*member) {
    return {{name, Param_type::Variant, true, true}, member};
}

template <class Arguments>
Member_parameter<Arguments> Typed(std::string_view name, Param_type type, bool by_value, Variant Arguments::*member) {
    return {{name, type, by_value, false}, member};
}

// Whether the members are those of the struct, each once, in declaration order.
template <class Arguments>
bool Lists_every_member_in_order(const std::vector<Member_parameter<Arguments>>& members) {
    if (sizeof(Arguments) != members.size() * sizeof(Variant)) return false;
    const Arguments arguments;
    const auto* start = reinterpret_cast<const char*>(&arguments);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto* member = reinterpret_cast<const char*>(&(arguments.*members[i].member));
        if (member - start != static_cast<std::ptrdiff_t>(i * sizeof(Variant))) return false;
    }
    return true;
}

// The entry of a method of the class that takes an Arguments struct: the arguments go into
// the struct's members in parameter order and come back out of them after the call, also
// when it fails.
template <class Arguments>
Method_entry Entry(std::string_view name, int32_t dispid, Variant (fendrel::*method)(Arguments&),
                   std::vector<Member_parameter<Arguments>> members) {
    if (!Lists_every_member_in_order(members))
        throw std::logic_error("the parameters of " + std::string(name) + " do not match its arguments struct");
    std::vector<Parameter> params;
    for (const auto& m : members) params.push_back(m.parameter);
    auto invoke = [method, members](fendrel& object, std::vector<Variant>& args) {
        Arguments arguments;
        for (std::size_t i = 0; i < members.size(); ++i) arguments.*members[i].member = std::move(args[i]);
        auto hand_back = [&] {
            for (std::size_t i = 0; i < members.size(); ++i) args[i] = std::move(arguments.*members[i].member);
        };
        try {
            Variant result = (object.*method)(arguments);
            hand_back();
            return result;
        } catch (...) {
            hand_back();
            throw;
        }
    };
    return {name, dispid, std::move(params), std::move(invoke)};
}

std::vector<Method_entry> Build_table() {
    using C = Cashflow_arguments;
    using P = Pay_date_arguments;
    using F = Day_count_fraction_arguments;
    using A = Addmonth_arguments;
    using N = Number_of_days_arguments;
    using B = Business_day_arguments;
    using K = Cf_keyratios_arguments;
    using D = Add_days_arguments;
    const std::vector<Member_parameter<P>> pay_date = {
        Ref("settlement", &P::settlement), Ref("maturity_date", &P::maturity_date), Ref("cpy", &P::cpy),
        Ref("is_imm", &P::is_imm),         Opt("end_of_m", &P::end_of_m),           Opt("eom_con", &P::eom_con),
        Opt("cal_con", &P::cal_con)};
    return {
        Entry<C>("Cashflow", 0x60030000, &fendrel::Cashflow,
                 {Typed("settlement", Param_type::Date, false, &C::settlement),
                  Typed("maturity", Param_type::Date, true, &C::maturity),
                  Opt("btype", &C::btype),
                  Opt("fst_rate", &C::fst_rate),
                  By_value_opt("prev_d", &C::prev_d),
                  By_value_opt("next_d", &C::next_d),
                  Opt("sub_rates", &C::sub_rates),
                  Opt("n_marg", &C::n_marg),
                  Opt("cpy", &C::cpy),
                  Opt("red_price", &C::red_price),
                  Opt("cal_conv", &C::cal_conv),
                  Opt("xd_date", &C::xd_date),
                  Opt("x_red", &C::x_red),
                  Opt("is_imm", &C::is_imm),
                  Opt("cal_acc_only", &C::cal_acc_only),
                  Opt("drate", &C::drate),
                  Opt("face_val", &C::face_val),
                  Opt("fst_red", &C::fst_red),
                  Opt("last_red", &C::last_red),
                  Opt("b_day_adj", &C::b_day_adj),
                  Opt("sat_sun", &C::sat_sun),
                  Opt("pre_pmt", &C::pre_pmt),
                  Opt("bus_day_con", &C::bus_day_con),
                  Opt("Adj_pmts", &C::Adj_pmts),
                  Opt("eq_coup", &C::eq_coup),
                  Opt("eom_con", &C::eom_con),
                  Opt("f_hol", &C::f_hol),
                  Opt("v_hol", &C::v_hol),
                  Opt("sp", &C::sp)}),
        Entry<P>("KXNext_pay_date", 0x60030001, &fendrel::KXNext_pay_date, pay_date),
        Entry<P>("KXPrevious_pay_date", 0x60030002, &fendrel::KXPrevious_pay_date, pay_date),
        Entry<F>("KXDay_count_fraction", 0x60030003, &fendrel::KXDay_count_fraction,
                 {Ref("d2", &F::d2), Ref("d1", &F::d1), Ref("cal_con", &F::cal_con), Opt("ppd", &F::ppd),
                  Opt("npd", &F::npd), Opt("cpy", &F::cpy)}),
        Entry<A>("KXAddmonth", 0x60030004, &fendrel::KXAddmonth,
                 {Ref("startdate", &A::startdate), Typed("number_months", Param_type::Int16, false, &A::number_months),
                  Ref("is_imm", &A::is_imm), Opt("end_of_m", &A::end_of_m), Opt("eom_con", &A::eom_con),
                  Opt("cal_con", &A::cal_con)}),
        Entry<N>("KXNumber_of_days", 0x60030005, &fendrel::KXNumber_of_days,
                 {Ref("d2", &N::d2), Ref("d1", &N::d1), Ref("cal_con", &N::cal_con)}),
        Entry<B>("KXBusiness_day", 0x60030006, &fendrel::KXBusiness_day,
                 {Ref("pay_date", &B::pay_date), Ref("b_day_adj", &B::b_day_adj), Ref("sat_sun", &B::sat_sun),
                  Ref("cal_con", &B::cal_con), Ref("bus_day_con", &B::bus_day_con), Ref("f_hol", &B::f_hol),
                  Ref("v_hol", &B::v_hol)}),
        Entry<K>("KXCf_keyratios", 0x60030007, &fendrel::KXCf_keyratios,
                 {Ref("pmt_array", &K::pmt_array), Ref("red_price", &K::red_price), Ref("drate", &K::drate),
                  Opt("cal_con", &K::cal_con), Opt("cpy", &K::cpy)}),
        Entry<D>("KXAdd_days", 0x60030008, &fendrel::KXAdd_days,
                 {Ref("d", &D::d), Ref("n", &D::n), Ref("cal_con", &D::cal_con)}),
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

namespace {

std::string No_such_parameter(const Method_entry& method, std::string_view name) {
    std::vector<std::string_view> names;
    for (const Parameter& p : method.params) names.push_back(p.name);
    return std::string(method.name) + " has no parameter named " + Quoted_input(name) + Did_you_mean(name, names);
}

}  // namespace

std::size_t Parameter_index(const Method_entry& method, std::string_view name) {
    auto it = std::find_if(method.params.begin(), method.params.end(),
                           [name](const Parameter& p) { return Same_name(p.name, name); });
    if (it == method.params.end()) throw Usage_error(No_such_parameter(method, name));
    return static_cast<std::size_t>(it - method.params.begin());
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
        const std::size_t index = Parameter_index(method, name);
        if (given[index]) throw Usage_error("argument " + std::string(method.params[index].name) + " given twice");
        args[index] = value;
        given[index] = true;
    }
    return args;
}

namespace {

// A number, date or array of them with nothing infinite or NaN in it. An object is judged
// by its default value, which is what a client reading the result gets.
bool Is_finite(const Variant& v) {
    switch (v.kind()) {
    case Kind::R4: return std::isfinite(v.r4());
    case Kind::R8:
    case Kind::Date: return std::isfinite(v.r8());
    case Kind::Array:
        for (const Variant& cell : v.array().cells())
            if (!Is_finite(cell)) return false;
        return true;
    case Kind::Object: {
        Variant value = v;
        try {
            Resolve(value);
        } catch (const Automation_error&) {
            return true;  // a chain of default values with no number at its end
        }
        return Is_finite(value);
    }
    default: return true;
    }
}

}  // namespace

// Parameters are taken in order, so the first one omitted is the one that a failure with 449
// stopped at.
const Parameter* Omitted_required_parameter(const Method_entry& method, const std::vector<Variant>& args) {
    for (std::size_t i = 0; i < args.size() && i < method.params.size(); ++i)
        if (!method.params[i].optional && Is_omitted(args[i])) return &method.params[i];
    return nullptr;
}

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
