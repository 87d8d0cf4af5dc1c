// The key-ratio engine: from a cash-flow array and a request row to the key figures.
#include "daycount/daycount.h"
#include "fendrel/codes.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace {

using namespace Key_figures;

// One call: the caller's variables the figures need, and the working values.
struct Call {
    Variant& red_price;
    Variant& coupon;
    Variant& cpy;
    Variant& prev_pay;
    Variant& next_pay;
    Variant& margin_mode;
    Variant payments{};               // the cash-flow array, payment rows only
    int16_t last_row = 0;             // of payments
    Variant calendar_code{};          // calendar convention code, 16-bit
    Variant results{};                // a slot for every return type
    Variant ref1{}, ref2{};           // reference rates of margin mode
    int16_t first_return_column = 4;  // of the request row
    int16_t return_count = 0;         // number of return types
    Variant driving_value{};          // the request's price, yield or rate
    Variant driving_type{};           // 16-bit
    Variant simple{};                 // simple first period
    Variant solve_calendar_code{};    // handed to Solve_yield, which may replace it
    Variant disc{};                   // discounting convention
    Flow_record flow_record{};        // shared by the call's yield solves
};

const Variant& Request_cell(const Variant& drate, int32_t column) { return Cell(drate, 1, column); }

Variant Horizon_request(const Variant& drate, Variant& payments) {
    Variant horizon = Variant::Date(To_date(Request_cell(drate, 3)));
    Variant rate = Variant::R8(To_double(Request_cell(drate, 1)));
    Variant rate_type = Variant::I2(To_int16(Request_cell(drate, 2)));
    return FuncLib::Horizon_value(horizon, rate, rate_type, payments);
}

void Read_header(Call& call, const Variant& drate, const Variant& cal_acc_only) {
    if (Is_set(call.margin_mode)) {
        call.ref1 = Variant::Date(To_date(Request_cell(drate, 4)));
        call.ref2 = Variant::Date(To_date(Request_cell(drate, 5)));
        call.first_return_column = 6;
    }
    call.return_count = To_int16(static_cast<double>(Upper_bound(drate, 2) - (call.first_return_column - 1)));
    call.driving_value = Variant::R8(To_double(Request_cell(drate, 1)));
    call.driving_type = Variant::I2(To_int16(Request_cell(drate, 2)));
    call.simple = Variant::Bool(To_double(Request_cell(drate, 3)) != 0);
    call.solve_calendar_code = call.calendar_code;
    call.disc = Is_set(cal_acc_only) ? Variant::I2(0) : call.calendar_code;
}

// The year fraction from settlement to the last payment date.
Variant Years_to_maturity(Call& call) {
    Variant last_payment = Cell(call.payments, call.last_row, 1), settlement = Cell(call.payments, 1, 1);
    Variant cal_con = call.calendar_code;
    // Without payment rows the last payment date is the settlement row's.
    if (call.last_row >= 2) Refuse_early_date(last_payment, "payment date");
    return FuncLib::Day_count_fraction(last_payment, settlement, cal_con, call.prev_pay, call.next_pay, call.cpy);
}

// Mode 2: the dirty price for a money-market yield (margin mode: a discount margin);
// mode 7: the yield or margin for a clean price.
double Money_market(Call& call, int16_t mode_number, double given) {
    Variant mode = Variant::I2(mode_number), value = Variant::R8(given);
    Variant basis = Variant::I2(Money_market_basis(call.calendar_code.i2()));
    if (Is_set_complement(call.margin_mode))
        return To_double(FuncLib::Discount_margin(mode, value, call.payments, call.ref1, call.ref2, call.cpy, basis));
    return To_double(FuncLib::Money_market_yield(mode, value, call.payments, call.coupon, call.cpy, basis));
}

void Solve(Call& call, Variant& driving_type, Variant& c, Variant& value) {
    Key_figures::Solve_yield(call.results, driving_type, c, value, call.coupon, call.payments,
                             call.solve_calendar_code, call.disc, call.prev_pay, call.next_pay, call.cpy, call.simple,
                             call.flow_record);
}

// The clean price from the driving value. False when the call ends with Empty.
bool Drive(Call& call) {
    const int16_t type = call.driving_type.i2();
    const double value = call.driving_value.r8();
    const Variant hundred = Variant::I2(100);
    if (type <= Driving_type::Last_yield) {
        Solve(call, call.driving_type, call.driving_type, call.driving_value);
        return true;
    }
    switch (type) {
    case Driving_type::Money_market_yield:
        Set_slot(call.results, Return_type::Money_market_yield, value);
        Set_slot(call.results, Return_type::Clean_price,
                 Money_market(call, Driving_type::Money_market_yield, value) + Minus_accrued(call.payments));
        return true;
    case Driving_type::Simple_yield: {
        const Variant years = Years_to_maturity(call);
        Set_slot(call.results, Return_type::Simple_yield, value);
        Set_slot(call.results, Return_type::Clean_price,
                 To_double((call.red_price + years * call.coupon) /
                           (Variant::I2(1) + years * call.driving_value / hundred)));
        return true;
    }
    case Driving_type::Current_yield_clean:
        Set_slot(call.results, Return_type::Current_yield_clean, value);
        Set_slot(call.results, Return_type::Clean_price, To_double(call.coupon * hundred / call.driving_value));
        return true;
    case Driving_type::Current_yield_dirty:
        Set_slot(call.results, Return_type::Current_yield_dirty, value);
        Set_slot(call.results, Return_type::Clean_price,
                 To_double(call.coupon * hundred / call.driving_value) + Minus_accrued(call.payments));
        return true;
    case Driving_type::Not_implemented: Show_message("Driving type 6 not implemented"); return false;
    case Driving_type::Clean_price: Set_slot(call.results, Return_type::Clean_price, value); return true;
    case Driving_type::Dirty_price:
        Set_slot(call.results, Return_type::Clean_price, value + Minus_accrued(call.payments));
        return true;
    default: return false;
    }
}

// The slot of a return type: the type rounded half to even, within the results table. A
// type far outside is out of range like a near one, not an overflow of the rounding.
int32_t Slot_of(double return_type) {
    if (!(return_type > -1 && return_type < Slot_count)) Fail(Error_number::Subscript_out_of_range);
    const int32_t slot = To_int32(return_type);
    if (slot < 0 || slot >= Slot_count) Fail(Error_number::Subscript_out_of_range);
    return slot;
}

// One return type whose slot is still 0, from the clean price after the driving type.
// False for return type 6, which ends the call with Empty.
bool Compute(Call& call, double return_type, double clean_price) {
    using namespace Return_type;
    const Variant hundred = Variant::I2(100), price = Variant::R8(clean_price);
    if (return_type <= Yield_semiannual) {
        Variant driving_type = Variant::I2(Driving_type::Clean_price), value = price;
        Variant compounding = Variant::I2(To_int16(return_type));
        Solve(call, driving_type, compounding, value);
    } else if (return_type == Money_market_yield) {
        Set_slot(call.results, Money_market_yield, Money_market(call, Driving_type::Clean_price, clean_price));
    } else if (return_type == Simple_yield) {
        const Variant years = Years_to_maturity(call);
        Set_slot(call.results, Simple_yield,
                 To_double((call.coupon / price + (call.red_price - price) / (years * price)) * hundred));
    } else if (return_type == Current_yield_clean) {
        Set_slot(call.results, Current_yield_clean, To_double(call.coupon * hundred / price));
    } else if (return_type == Current_yield_dirty) {
        Set_slot(call.results, Current_yield_dirty,
                 To_double(call.coupon * hundred / Variant::R8(Slot(call.results, Dirty_price))));
    } else if (return_type == Not_implemented) {
        Show_message("Returntype 6 not implemented");
        return false;
    } else if (return_type >= First_risk_figure && return_type <= Last_risk_figure) {
        const bool semi_annual = return_type == Modified_duration(1) || return_type == Price_change_per_point(1) ||
                                 return_type == Convexity(1) || return_type == Convexity_price_change(1);
        Variant driving_type = Variant::I2(Driving_type::Clean_price), compounding = Variant::I2(semi_annual ? 1 : 0);
        Variant value = Variant::R8(Slot(call.results, Clean_price));
        Solve(call, driving_type, compounding, value);
    }
    return true;
}

}  // namespace

namespace FuncLib {

Variant Calc_keyratios(Variant& pmt_array, Variant& red_price, Variant& drate, Variant& cal_con, Variant& coupon,
                       Variant& cpy, Variant& prev_pay, Variant& next_pay, Variant& cal_acc_only,
                       Variant& margin_mode) {
    // Entry.
    Default_to(cal_acc_only, Variant::Bool(true));
    Call call{.red_price = red_price,
              .coupon = coupon,
              .cpy = cpy,
              .prev_pay = prev_pay,
              .next_pay = next_pay,
              .margin_mode = margin_mode};
    call.calendar_code = Variant::I2(To_int16(cal_con));
    Resolve(pmt_array);
    call.payments = Payment_rows(pmt_array);
    call.last_row = Upper_bound(call.payments);
    call.results = New_results();
    Resolve(drate);
    Default_to(margin_mode, Variant::Bool(false));
    // Horizon request.
    if (Is_equal(Request_cell(drate, 4), Horizon_marker)) return Horizon_request(drate, call.payments);
    // Request header.
    Read_header(call, drate, cal_acc_only);
    // The clean price from the driving type; the dirty price from it.
    if (!Drive(call)) return Variant();
    Set_slot(call.results, Return_type::Dirty_price,
             Slot(call.results, Return_type::Clean_price) - Minus_accrued(call.payments));
    // The result array.
    if (call.return_count < 1) Fail(Error_number::Subscript_out_of_range);
    Variant_array answer({{1, call.return_count}});
    const double clean_price = Slot(call.results, Return_type::Clean_price);
    // Each return type from its slot, computed when the slot is still 0.
    for (int16_t i = 1; i <= call.return_count; ++i) {
        const double return_type = To_double(Request_cell(drate, call.first_return_column - 1 + i));
        const int32_t slot = Slot_of(return_type);
        if (Slot(call.results, slot) == 0 && !Compute(call, return_type, clean_price)) return Variant();
        answer.at({i}) = Variant::R8(Slot(call.results, slot));
    }
    return Variant::Array(std::move(answer));
}

}  // namespace FuncLib

}  // namespace fendrel
