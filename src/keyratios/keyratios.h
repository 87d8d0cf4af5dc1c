// Key ratios of a cash-flow array: the request dispatch and its solvers.
#pragma once

#include "fendrel/variant.h"

namespace fendrel {

namespace FuncLib {
Variant Cf_keyratios(Variant& pmt_array, Variant& red_price, Variant& drate, Variant& cal_con, Variant& cpy);
Variant Calc_keyratios(Variant& pmt_array, Variant& red_price, Variant& drate, Variant& cal_con, Variant& coupon,
                       Variant& cpy, Variant& prev_pay, Variant& next_pay, Variant& cal_acc_only, Variant& margin_mode);
// Mode 2 turns a yield into a dirty price; other modes solve for the yield. pmt_array comes by
// value because its date column is overwritten with coupon periods.
Variant Money_market_yield(Variant& mode, Variant& value, Variant pmt_array, Variant& coupon, Variant& cpy,
                           Variant& basis);
// Row 2 + n is discounted over n coupon periods whatever its date, so payment rows must be
// consecutive coupons.
Variant Discount_margin(Variant& mode, Variant& value, Variant& pmt_array, Variant& ref1, Variant& ref2, Variant& cpy,
                        Variant& basis);
Variant Horizon_value(Variant& horizon, Variant& rate, Variant& rate_type, Variant& pmt_array);
}  // namespace FuncLib

}  // namespace fendrel
