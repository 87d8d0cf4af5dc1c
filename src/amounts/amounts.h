// Period amounts: interest and redemption of one period, rate schedules and the
// simple yearly table.
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

namespace FuncLib {
Variant Interest_amount(Variant& d2, Variant& d1, Variant& amount, Variant& rate, Variant& cal_con, Variant& ppd,
                        Variant& npd, Variant& cpy, Variant& eq_coup, Variant& comp);
Variant Redemption_amount(Variant& btype, Variant& redemptions_left, Variant& flow_date, Variant& mat_date,
                          Variant& red_price, Variant& rate, Variant& fst_red, Variant& outstanding, Variant& cpy,
                          Variant& pre_pmt);
// The principal per 100 nominal still unpaid after Redemption_amount redeemed flow_date:
// the outstanding, except that a bullet redeemed on its maturity date has repaid it whole
// (the bullet rule pays the redemption price without lowering the outstanding).
double Principal_unpaid(const Variant& btype, const Variant& redemptions_left, const Variant& flow_date,
                        const Variant& mat_date, const Variant& outstanding);
Variant Schedule_value(Variant& sched, Variant& lookup_date, Variant& ref_date, Variant& cal_con, Variant& ppd,
                       Variant& npd, Variant& cpy);
Variant Annual_schedule(Variant& start_date, Variant& end_date, Variant& rate, Variant& face_val);
}  // namespace FuncLib

}  // namespace fendrel
