// The value at a horizon date of the flows paid up to it, each reinvested at one rate.
#include "daycount/daycount.h"
#include "keyratios/key_figures.h"
#include "keyratios/keyratios.h"

namespace fendrel {

namespace FuncLib {

Variant Horizon_value(Variant& horizon, Variant& rate, Variant& rate_type, Variant& pmt_array) {
    using Key_figures::Cell;
    const int16_t last_row = Upper_bound(pmt_array);
    double annual_rate = To_double(rate);
    // A semi-annually compounded rate becomes its annual effective rate.
    if (Is_equal(rate_type, 1)) annual_rate = ((1 + annual_rate / 200) * (1 + annual_rate / 200) - 1) * 100;
    Variant value = Variant::I2(0);
    // Rows in date order up to the horizon, each compounded over its 30E/360 years to it.
    const Variant growth = Variant::R8(1 + annual_rate * 0.01);
    for (int32_t row = 2; row <= last_row; ++row) {
        if (Is_set(Gt(Cell(pmt_array, row, 1), horizon))) break;
        Variant pay_date = Cell(pmt_array, row, 1), cal_con = Variant::I2(0);
        Variant ppd = Variant::Missing(), npd = Variant::Missing(), cpy = Variant::Missing();
        Refuse_early_date(horizon, "horizon date");
        const Variant years = Day_count_fraction(horizon, pay_date, cal_con, ppd, npd, cpy);
        value = value + Power(growth, years) * (Cell(pmt_array, row, 2) + Cell(pmt_array, row, 3));
    }
    return value;
}

}  // namespace FuncLib

}  // namespace fendrel
