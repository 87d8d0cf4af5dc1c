// Another project's use of the installed library: the days from 1 February to 1 March
// 2001 under actual/360, through the class fendrel.
#include <fendrel/fendrel.h>

#include <iostream>

int main() {
    fendrel::fendrel bonds;
    fendrel::Number_of_days_arguments days{.d2 = fendrel::Variant::Date(fendrel::Make_date(2001, 3, 1)),
                                           .d1 = fendrel::Variant::Date(fendrel::Make_date(2001, 2, 1)),
                                           .cal_con = fendrel::Variant::I2(2)};  // actual/360
    std::cout << fendrel::To_double(bonds.KXNumber_of_days(days)) << '\n';
}
