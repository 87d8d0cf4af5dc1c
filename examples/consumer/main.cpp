// Another project's use of the installed library: the days from 1 February to 1 March
// 2001 under actual/360, through the class fendrel.
#include <fendrel/fendrel.h>

#include <iostream>

int main() {
    fendrel::fendrel bonds;
    fendrel::Variant d2 = fendrel::Variant::Date(fendrel::Make_date(2001, 3, 1));
    fendrel::Variant d1 = fendrel::Variant::Date(fendrel::Make_date(2001, 2, 1));
    fendrel::Variant actual_360 = fendrel::Variant::I2(2);
    std::cout << fendrel::To_double(bonds.KXNumber_of_days(d2, d1, actual_360)) << '\n';
}
