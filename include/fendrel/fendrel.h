// The public class: nine methods that hand their arguments on to the computation
// functions and return their results unchanged. Each takes its arguments struct by
// reference: the by-reference members receive what the method stores into them.
#pragma once

#include "fendrel/arguments.h"
#include "fendrel/variant.h"

namespace fendrel {

class fendrel {
public:
    Variant Cashflow(Cashflow_arguments& arguments);
    Variant KXNext_pay_date(Pay_date_arguments& arguments);
    Variant KXPrevious_pay_date(Pay_date_arguments& arguments);
    Variant KXDay_count_fraction(Day_count_fraction_arguments& arguments);
    Variant KXAddmonth(Addmonth_arguments& arguments);
    Variant KXNumber_of_days(Number_of_days_arguments& arguments);
    Variant KXBusiness_day(Business_day_arguments& arguments);
    Variant KXCf_keyratios(Cf_keyratios_arguments& arguments);
    Variant KXAdd_days(Add_days_arguments& arguments);
};

}  // namespace fendrel
