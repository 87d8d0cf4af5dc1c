// Interest and redemption of one cash-flow period, per 100 nominal.
#include <charconv>

#include "amounts/amounts.h"
#include "daycount/daycount.h"

namespace fendrel {

namespace {

const Variant One = Variant::I2(1);
const Variant Percent = Variant::R8(0.01);

void Store_interest_defaults(Variant& ppd, Variant& npd, Variant& cpy, Variant& eq_coup, Variant& comp) {
    Default_to(ppd, Variant::I2(0));
    Default_to(npd, Variant::I2(0));
    Default_to(cpy, Variant::I2(1));
    Default_to(comp, Variant::I2(0));
    Default_to(eq_coup, Variant::Bool(false));
}

// Equal parts: the outstanding shared equally among the remaining redemption dates.
Variant Equal_part(const Variant& redemptions_left, const Variant& red_price, Variant& outstanding) {
    Variant p = outstanding / redemptions_left;
    outstanding = outstanding - p;
    return (p * Percent) * red_price;
}

// Annuity: the principal part of the level payment per period on the outstanding.
Variant Annuity_part(const Variant& redemptions_left, const Variant& red_price, const Variant& rate, Variant& cpy,
                     Variant& outstanding) {
    Variant i = rate / cpy;
    Variant A = i / (One - Power(One + i / Variant::I2(100), -redemptions_left));
    Variant p = (outstanding * (A - i)) * Percent;
    outstanding = outstanding - p;
    return (p * Percent) * red_price;
}

// Bond types 2 and 3 redeem in parts from fst_red on; every other type is a bullet.
bool Is_bullet(const Variant& btype) { return !Is_equal(btype, 2) && !Is_equal(btype, 3); }

Variant Bullet(const Variant& flow_date, const Variant& mat_date, const Variant& red_price) {
    if (Is_set(Eq(flow_date, mat_date))) return Variant::R8(1.0) * red_price;
    return Variant::I2(0);
}

// A prepayment takes a part of the outstanding: below 0 % or above 100 % it would turn
// the redemption and the later interest negative.
void Refuse_prepayment_outside_range(const Variant& percent, const Variant& flow_date) {
    const double part = To_double(percent);
    if (part >= 0 && part <= 100) return;
    char text[32];
    const std::string part_text(text, std::to_chars(text, text + sizeof text, part).ptr);
    throw Automation_error(Error_number::Invalid_procedure_call,
                           "Invalid procedure call or argument: the prepayment on " + Iso_date_text(To_date(flow_date)) +
                               " is " + part_text + " % of the outstanding; it must lie from 0 to 100 %");
}

// The first prepayment row for flow_date takes its percentage of the outstanding
// at its price.
Variant Add_prepayment(Variant result, const Variant& flow_date, Variant& outstanding, const Variant& pre_pmt) {
    const Variant_array& table = pre_pmt.array();
    const int16_t rows = Upper_bound(pre_pmt, 1);
    for (int32_t i = 1; i <= rows; ++i) {
        if (!Is_set(Eq(flow_date, table.at({i, 1})))) continue;
        Variant q = Variant::R8(To_double((outstanding * table.at({i, 2})) * Percent));
        Refuse_prepayment_outside_range(table.at({i, 2}), flow_date);
        outstanding = outstanding - q;
        return result + (q * table.at({i, 3})) * Percent;
    }
    return result;
}

}  // namespace

namespace FuncLib {

Variant Interest_amount(Variant& d2, Variant& d1, Variant& amount, Variant& rate, Variant& cal_con, Variant& ppd,
                        Variant& npd, Variant& cpy, Variant& eq_coup, Variant& comp) {
    Store_interest_defaults(ppd, npd, cpy, eq_coup, comp);
    if (Is_set(eq_coup)) return ((Percent * amount) * rate) / cpy;
    Variant f = Variant::R8(To_double(Day_count_fraction(d2, d1, cal_con, ppd, npd, cpy)));
    if (Is_equal(comp, 0)) return ((amount * rate) * f) * Percent;
    const Variant base = One + (Percent * rate) / comp;  // the base before the exponent
    return amount * (Power(base, comp * f) - One);
}

Variant Redemption_amount(Variant& btype, Variant& redemptions_left, Variant& flow_date, Variant& mat_date,
                          Variant& red_price, Variant& rate, Variant& fst_red, Variant& outstanding, Variant& cpy,
                          Variant& pre_pmt) {
    if (Is_equal(redemptions_left, 0)) return Variant::I2(0);
    Variant result = Variant::I2(0);
    if (Is_equal(btype, 2)) {
        if (Is_set(Ge(flow_date, fst_red))) result = Equal_part(redemptions_left, red_price, outstanding);
    } else if (Is_equal(btype, 3)) {
        Default_to(cpy, Variant::I2(1));
        if (Is_set(Ge(flow_date, fst_red))) result = Annuity_part(redemptions_left, red_price, rate, cpy, outstanding);
    } else {
        result = Bullet(flow_date, mat_date, red_price);
    }
    if (pre_pmt.Is_array()) result = Add_prepayment(result, flow_date, outstanding, pre_pmt);
    return result;
}

double Principal_unpaid(const Variant& btype, const Variant& redemptions_left, const Variant& flow_date,
                        const Variant& mat_date, const Variant& outstanding) {
    const bool bullet_redeemed =
        Is_bullet(btype) && !Is_equal(redemptions_left, 0) && Is_set(Eq(flow_date, mat_date));
    return bullet_redeemed ? 0.0 : To_double(outstanding);
}

}  // namespace FuncLib

}  // namespace fendrel
