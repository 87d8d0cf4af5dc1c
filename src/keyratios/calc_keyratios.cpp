// The key-ratio engine: from a cash-flow array and a request row to the key figures.
#include "daycount/daycount.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace {

using namespace Key_figures;

constexpr int16_t Horizon_marker = 99;

// One call: the caller's variables the figures need, and the working values.
struct Call {
    Variant& red_price;
    Variant& coupon;
    Variant& cpy;
    Variant& prev_pay;
    Variant& next_pay;
    Variant& margin_mode;
    Variant payments{};      // the cash-flow array, payment rows only
    int16_t R = 0;           // its last row
    Variant code{};          // calendar convention code, 16-bit
    Variant results{};       // slots 0 to 27
    Variant ref1{}, ref2{};  // reference rates of margin mode
    int16_t first = 4;       // column of the first return type
    int16_t count = 0;       // number of return types
    Variant v{};             // driving value
    Variant dtype{};         // driving type, 16-bit
    Variant simple{};        // simple first period
    Variant work{};          // calendar convention code handed to Solve_yield, which may replace it
    Variant disc{};          // discounting convention
};

const Variant& Request_cell(const Variant& drate, int32_t column) { return Cell(drate, 1, column); }

Variant Horizon_request(const Variant& drate, Variant& payments) {
    Variant horizon = Variant::Date(To_date(Request_cell(drate, 3)));
    Variant rate = Variant::R8(To_double(Request_cell(drate, 1)));
    Variant rate_type = Variant::I2(To_int16(Request_cell(drate, 2)));
    return FuncLib::Horizon_value(horizon, rate, rate_type, payments);
}

void Read_header(Call& q, const Variant& drate, const Variant& cal_acc_only) {
    if (Is_set(q.margin_mode)) {
        q.ref1 = Variant::Date(To_date(Request_cell(drate, 4)));
        q.ref2 = Variant::Date(To_date(Request_cell(drate, 5)));
        q.first = 6;
    }
    q.count = To_int16(static_cast<double>(Upper_bound(drate, 2) - (q.first - 1)));
    q.v = Variant::R8(To_double(Request_cell(drate, 1)));
    q.dtype = Variant::I2(To_int16(Request_cell(drate, 2)));
    q.simple = Variant::Bool(To_double(Request_cell(drate, 3)) != 0);
    q.work = q.code;
    q.disc = Is_set(cal_acc_only) ? Variant::I2(0) : q.code;
}

// T: the year fraction from settlement to the last payment date.
Variant Years_to_maturity(Call& q) {
    Variant d2 = Cell(q.payments, q.R, 1), d1 = Cell(q.payments, 1, 1), cal_con = q.code;
    if (q.R >= 2) Refuse_early_date(d2, "payment date");  // without payment rows d2 is the settlement row's
    return FuncLib::Day_count_fraction(d2, d1, cal_con, q.prev_pay, q.next_pay, q.cpy);
}

// Mode 2: the dirty price for a money-market yield (margin mode: a discount margin);
// mode 7: the yield or margin for a clean price.
double Money_market(Call& q, int16_t mode, double value) {
    Variant m = Variant::I2(mode), x = Variant::R8(value);
    Variant basis = Variant::I2(Is_equal(q.code, 3) ? 365 : 360);
    if (Is_set_complement(q.margin_mode))
        return To_double(FuncLib::Discount_margin(m, x, q.payments, q.ref1, q.ref2, q.cpy, basis));
    return To_double(FuncLib::Money_market_yield(m, x, q.payments, q.coupon, q.cpy, basis));
}

void Solve(Call& q, Variant& driving_type, Variant& c, Variant& value) {
    FuncLib::Solve_yield(q.results, driving_type, c, value, q.coupon, q.payments, q.work, q.disc, q.prev_pay,
                         q.next_pay, q.cpy, q.simple);
}

// The clean price from the driving value. False when the call ends with Empty.
bool Drive(Call& q) {
    const int16_t dtype = q.dtype.i2();
    const double v = q.v.r8();
    const Variant hundred = Variant::I2(100);
    if (dtype <= 1) {
        Solve(q, q.dtype, q.dtype, q.v);
        return true;
    }
    switch (dtype) {
    case 2:
        Set_slot(q.results, 2, v);
        Set_slot(q.results, 7, Money_market(q, 2, v) + A_of(q.payments));
        return true;
    case 3: {
        const Variant T = Years_to_maturity(q);
        Set_slot(q.results, 3, v);
        Set_slot(q.results, 7, To_double((q.red_price + T * q.coupon) / (Variant::I2(1) + T * q.v / hundred)));
        return true;
    }
    case 4:
        Set_slot(q.results, 4, v);
        Set_slot(q.results, 7, To_double(q.coupon * hundred / q.v));
        return true;
    case 5:
        Set_slot(q.results, 5, v);
        Set_slot(q.results, 7, To_double(q.coupon * hundred / q.v) + A_of(q.payments));
        return true;
    case 6: Show_message("Driving type 6 not implemented"); return false;
    case 7: Set_slot(q.results, 7, v); return true;
    case 8: Set_slot(q.results, 7, v + A_of(q.payments)); return true;
    default: return false;
    }
}

// The slot of return type S: S rounded half to even, within 0 to 27. A type far outside
// is out of range like a near one, not an overflow of the rounding.
int32_t Slot_of(double S) {
    if (!(S > -1 && S < Slot_count)) Fail(Error_number::Subscript_out_of_range);
    const int32_t k = To_int32(S);
    if (k < 0 || k >= Slot_count) Fail(Error_number::Subscript_out_of_range);
    return k;
}

// One return type whose slot k is still 0; P is the clean price after the
// driving type. False for return type 6, which ends the call with Empty.
bool Compute(Call& q, double S, double P) {
    const Variant hundred = Variant::I2(100), price = Variant::R8(P);
    if (S <= 1) {
        Variant driving_type = Variant::I2(7), c = Variant::I2(To_int16(S)), value = price;
        Solve(q, driving_type, c, value);
    } else if (S == 2) {
        Set_slot(q.results, 2, Money_market(q, 7, P));
    } else if (S == 3) {
        const Variant T = Years_to_maturity(q);
        Set_slot(q.results, 3, To_double((q.coupon / price + (q.red_price - price) / (T * price)) * hundred));
    } else if (S == 4) {
        Set_slot(q.results, 4, To_double(q.coupon * hundred / price));
    } else if (S == 5) {
        Set_slot(q.results, 5, To_double(q.coupon * hundred / Variant::R8(Slot(q.results, 8))));
    } else if (S == 6) {
        Show_message("Returntype 6 not implemented");
        return false;
    } else if (S >= 9 && S <= 17) {
        const bool semi_annual = S == 12 || S == 13 || S == 16 || S == 17;
        Variant driving_type = Variant::I2(7), c = Variant::I2(semi_annual ? 1 : 0);
        Variant value = Variant::R8(Slot(q.results, 7));
        Solve(q, driving_type, c, value);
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
    Call q{.red_price = red_price,
           .coupon = coupon,
           .cpy = cpy,
           .prev_pay = prev_pay,
           .next_pay = next_pay,
           .margin_mode = margin_mode};
    q.code = Variant::I2(To_int16(cal_con));
    Resolve(pmt_array);
    q.payments = Payment_rows(pmt_array);
    q.R = Upper_bound(q.payments);
    q.results = New_results();
    Resolve(drate);
    Default_to(margin_mode, Variant::Bool(false));
    // Horizon request.
    if (Is_equal(Request_cell(drate, 4), Horizon_marker)) return Horizon_request(drate, q.payments);
    // Request header.
    Read_header(q, drate, cal_acc_only);
    // The clean price from the driving type; the dirty price from it.
    if (!Drive(q)) return Variant();
    Set_slot(q.results, 8, Slot(q.results, 7) - A_of(q.payments));
    // The result array.
    if (q.count < 1) Fail(Error_number::Subscript_out_of_range);
    Variant_array answer({{1, q.count}});
    const double P = Slot(q.results, 7);
    // Each return type from its slot, computed when the slot is still 0.
    for (int16_t i = 1; i <= q.count; ++i) {
        const double S = To_double(Request_cell(drate, q.first - 1 + i));
        const int32_t k = Slot_of(S);
        if (Slot(q.results, k) == 0 && !Compute(q, S, P)) return Variant();
        answer.at({i}) = Variant::R8(Slot(q.results, k));
    }
    return Variant::Array(std::move(answer));
}

}  // namespace FuncLib

}  // namespace fendrel
