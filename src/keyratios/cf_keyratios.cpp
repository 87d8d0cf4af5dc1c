// The front end of the public method: key figures of a cash-flow array that a client
// got from Cashflow earlier.
#include "daycount/daycount.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace FuncLib {

Variant Cf_keyratios(Variant& pmt_array, Variant& red_price, Variant& drate, Variant& cal_con, Variant& cpy) {
    using Key_figures::Cell;
    // Defaults.
    Default_to(cal_con, Variant::I2(0));
    Default_to(cpy, Variant::I2(1));
    // An object is read through its default value here as in the engine.
    Resolve(pmt_array);
    const Variant payments = Key_figures::Payment_rows(pmt_array);
    // The first payment date ends the current coupon period.
    Variant next_pay = Variant::Date(To_date(Cell(payments, 2, 1)));
    // The coupon date one period before it, on the grid anchored there.
    Variant settlement = Cell(payments, 1, 1), maturity_date = next_pay, is_imm = Variant::Bool(false);
    Variant end_of_m = Variant::Missing(), eom_con = Variant::Missing(), code = Variant::Missing();
    Variant prev_pay =
        Variant::Date(To_date(Previous_pay_date(settlement, maturity_date, cpy, is_imm, end_of_m, eom_con, code)));
    // The array carries no coupon rate: a fixed 10 serves the coupon-based figures.
    Variant coupon = Variant::R8(10), cal_acc_only = Variant::Missing(), margin_mode = Variant::Missing();
    return Calc_keyratios(pmt_array, red_price, drate, cal_con, coupon, cpy, prev_pay, next_pay, cal_acc_only,
                          margin_mode);
}

}  // namespace FuncLib

}  // namespace fendrel
