// Cashflow: the arguments, their defaults in their fixed order, and the choice between
// the annual path and the main engine.
#include "cashflow/cashflow.h"

#include <utility>

#include "calendar/calendar.h"
#include "cashflow/engine.h"

namespace fendrel {

namespace Cashflow_engine {
namespace {

// maturity, prev_d and next_d are passed by value, yet the engine hands them on by
// reference (a callee may store a default into maturity): their values as the caller set
// them are put back when the call ends, also when it fails.
class By_value_kept {
public:
    explicit By_value_kept(Cashflow_arguments& arguments)
        : arguments_(arguments), maturity_(arguments.maturity), prev_d_(arguments.prev_d),
          next_d_(arguments.next_d) {}
    ~By_value_kept() {
        std::swap(arguments_.maturity, maturity_);
        std::swap(arguments_.prev_d, prev_d_);
        std::swap(arguments_.next_d, next_d_);
    }
    By_value_kept(const By_value_kept&) = delete;
    By_value_kept& operator=(const By_value_kept&) = delete;

private:
    Cashflow_arguments& arguments_;
    Variant maturity_;
    Variant prev_d_;
    Variant next_d_;
};

// A one-element list (lower bound 0) holding the 16-bit 0: the stored holiday default.
// One value shared by every call of a thread that stores it, so that storing it allocates
// nothing (one per thread: threads would otherwise contend for its reference count); a
// holder that changes its list gets a copy of its own.
const Variant& Holiday_default() {
    static thread_local const Variant holidays = [] {
        Variant_array list({{0, 0}});
        list.at({0}) = Variant::I2(0);
        return Variant::Array(std::move(list));
    }();
    return holidays;
}

// The first defaults: the request, then bond type, calendar code, nominal and first rate.
// Returns whether the client gave a key-ratio request.
bool Store_leading_defaults(Cashflow_arguments& a) {
    const bool key_figures_requested = !a.drate.Is_missing();
    Default_to(a.drate, Variant::I2(0));
    Default_to(a.btype, Variant::I2(0));
    Default_to(a.cal_conv, Variant::I2(0));
    Default_to(a.face_val, Variant::I2(100));
    Default_to(a.fst_rate, Variant::I2(0));
    Resolve(a.fst_rate);
    return key_figures_requested;
}

// Bond type 0 with settlement before maturity is the simple annual table.
bool Takes_annual_path(Cashflow_arguments& a) { return Is_equal(a.btype, 0) && Is_set(Lt(a.settlement, a.maturity)); }

// The defaults of everything else the main engine reads, in this order.
void Store_main_defaults(Cashflow_arguments& a, Schedule& schedule) {
    if (Is_equal(a.btype, 0)) a.btype = Variant::I2(1);
    Default_to(a.cpy, Variant::I2(1));
    if (Is_equal(a.cpy, 0)) a.cpy = Variant::I2(1);
    Default_to(a.sub_rates, a.fst_rate);
    Resolve(a.sub_rates);
    Default_to(a.n_marg, Variant::I2(0));
    Default_to(a.red_price, Variant::I2(100));
    Default_to(a.xd_date, Variant::I2(0));
    Default_to(a.x_red, Variant::I2(0));
    Default_to(a.is_imm, Variant::Bool(false));
    Default_to(a.cal_acc_only, Variant::Bool(!Is_equal(a.btype, Margin_bond_type)));
    Default_to(a.b_day_adj, Variant::Bool(false));
    Default_to(a.sat_sun, Variant::I2(0));
    // A holiday list the client never gave means no fixed holidays.
    schedule.f_hol_left_out = a.f_hol.Is_missing();
    Default_to(a.f_hol, Holiday_default());
    Default_to(a.v_hol, Holiday_default());
    Default_to(a.bus_day_con, Variant::I2(0));
    Default_to(a.Adj_pmts, And(a.b_day_adj, Variant::Bool(true)));
    Default_to(a.eq_coup, Variant::Bool(false));
    Default_to(a.eom_con, Common::Same_day_default());
}

}  // namespace

const Variant& Empty_list() {
    static thread_local const Variant empty = Variant::Array(Variant_array({{0, -1}}));
    return empty;
}

}  // namespace Cashflow_engine

namespace FuncLib {

Variant Cashflow(Cashflow_arguments& a) {
    using namespace Cashflow_engine;
    const By_value_kept by_value_kept(a);
    const bool key_figures_requested = Store_leading_defaults(a);
    if (Takes_annual_path(a)) return Annual_path(a, key_figures_requested);
    Schedule schedule;
    Amount_state state;
    Store_main_defaults(a, schedule);
    Payment_schedule(a, schedule, state);
    return Assemble_result(a, schedule, state, key_figures_requested);
}

}  // namespace FuncLib

}  // namespace fendrel
