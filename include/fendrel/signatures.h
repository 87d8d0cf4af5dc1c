// The signatures of the nine methods, listed once. Each list is an X-macro: a caller
// passes the macro that it expands every entry with. From these lists come the arguments
// structs (arguments.h), the class's methods (fendrel.h), the dispatch table
// (src/api/dispatch.cpp), the automation server's methods (windows/server_object.cpp)
// and, through the dispatch table, the methods of its type library (made by typelib_help).
//
// A parameter: PARAMETER(name, type, passing, need), with
//   type     Variant, Date or Int16: what the automation runtime converts it to first
//   passing  Reference (the caller's variable receives what the method stores) or Value
//   need     Required or Optional
// The order of the parameters is the order of the arguments, for good.
#pragma once

#define FENDREL_CASHFLOW_PARAMETERS(PARAMETER)                \
    PARAMETER(settlement, Date, Reference, Required)          \
    PARAMETER(maturity, Date, Value, Required)                \
    PARAMETER(btype, Variant, Reference, Optional)            \
    PARAMETER(fst_rate, Variant, Reference, Optional)         \
    PARAMETER(prev_d, Variant, Value, Optional)               \
    PARAMETER(next_d, Variant, Value, Optional)               \
    PARAMETER(sub_rates, Variant, Reference, Optional)        \
    PARAMETER(n_marg, Variant, Reference, Optional)           \
    PARAMETER(cpy, Variant, Reference, Optional)              \
    PARAMETER(red_price, Variant, Reference, Optional)        \
    PARAMETER(cal_conv, Variant, Reference, Optional)         \
    PARAMETER(xd_date, Variant, Reference, Optional)          \
    PARAMETER(x_red, Variant, Reference, Optional)            \
    PARAMETER(is_imm, Variant, Reference, Optional)           \
    PARAMETER(cal_acc_only, Variant, Reference, Optional)     \
    PARAMETER(drate, Variant, Reference, Optional)            \
    PARAMETER(face_val, Variant, Reference, Optional)         \
    PARAMETER(fst_red, Variant, Reference, Optional)          \
    PARAMETER(last_red, Variant, Reference, Optional)         \
    PARAMETER(b_day_adj, Variant, Reference, Optional)        \
    PARAMETER(sat_sun, Variant, Reference, Optional)          \
    PARAMETER(pre_pmt, Variant, Reference, Optional)          \
    PARAMETER(bus_day_con, Variant, Reference, Optional)      \
    PARAMETER(Adj_pmts, Variant, Reference, Optional)         \
    PARAMETER(eq_coup, Variant, Reference, Optional)          \
    PARAMETER(eom_con, Variant, Reference, Optional)          \
    PARAMETER(f_hol, Variant, Reference, Optional)            \
    PARAMETER(v_hol, Variant, Reference, Optional)            \
    PARAMETER(sp, Variant, Reference, Optional)

// KXNext_pay_date and KXPrevious_pay_date.
#define FENDREL_PAY_DATE_PARAMETERS(PARAMETER)                \
    PARAMETER(settlement, Variant, Reference, Required)       \
    PARAMETER(maturity_date, Variant, Reference, Required)    \
    PARAMETER(cpy, Variant, Reference, Required)              \
    PARAMETER(is_imm, Variant, Reference, Required)           \
    PARAMETER(end_of_m, Variant, Reference, Optional)         \
    PARAMETER(eom_con, Variant, Reference, Optional)          \
    PARAMETER(cal_con, Variant, Reference, Optional)

#define FENDREL_DAY_COUNT_FRACTION_PARAMETERS(PARAMETER)      \
    PARAMETER(d2, Variant, Reference, Required)               \
    PARAMETER(d1, Variant, Reference, Required)               \
    PARAMETER(cal_con, Variant, Reference, Required)          \
    PARAMETER(ppd, Variant, Reference, Optional)              \
    PARAMETER(npd, Variant, Reference, Optional)              \
    PARAMETER(cpy, Variant, Reference, Optional)

#define FENDREL_ADDMONTH_PARAMETERS(PARAMETER)                \
    PARAMETER(startdate, Variant, Reference, Required)        \
    PARAMETER(number_months, Int16, Reference, Required)      \
    PARAMETER(is_imm, Variant, Reference, Required)           \
    PARAMETER(end_of_m, Variant, Reference, Optional)         \
    PARAMETER(eom_con, Variant, Reference, Optional)          \
    PARAMETER(cal_con, Variant, Reference, Optional)

#define FENDREL_NUMBER_OF_DAYS_PARAMETERS(PARAMETER)          \
    PARAMETER(d2, Variant, Reference, Required)               \
    PARAMETER(d1, Variant, Reference, Required)               \
    PARAMETER(cal_con, Variant, Reference, Required)

#define FENDREL_BUSINESS_DAY_PARAMETERS(PARAMETER)            \
    PARAMETER(pay_date, Variant, Reference, Required)         \
    PARAMETER(b_day_adj, Variant, Reference, Required)        \
    PARAMETER(sat_sun, Variant, Reference, Required)          \
    PARAMETER(cal_con, Variant, Reference, Required)          \
    PARAMETER(bus_day_con, Variant, Reference, Required)      \
    PARAMETER(f_hol, Variant, Reference, Required)            \
    PARAMETER(v_hol, Variant, Reference, Required)

#define FENDREL_CF_KEYRATIOS_PARAMETERS(PARAMETER)            \
    PARAMETER(pmt_array, Variant, Reference, Required)        \
    PARAMETER(red_price, Variant, Reference, Required)        \
    PARAMETER(drate, Variant, Reference, Required)            \
    PARAMETER(cal_con, Variant, Reference, Optional)          \
    PARAMETER(cpy, Variant, Reference, Optional)

#define FENDREL_ADD_DAYS_PARAMETERS(PARAMETER)                \
    PARAMETER(d, Variant, Reference, Required)                \
    PARAMETER(n, Variant, Reference, Required)                \
    PARAMETER(cal_con, Variant, Reference, Required)

// The arguments structs: ARGUMENTS(Struct, PARAMETERS).
#define FENDREL_ARGUMENTS_STRUCTS(ARGUMENTS)                                       \
    ARGUMENTS(Cashflow_arguments, FENDREL_CASHFLOW_PARAMETERS)                     \
    ARGUMENTS(Pay_date_arguments, FENDREL_PAY_DATE_PARAMETERS)                     \
    ARGUMENTS(Day_count_fraction_arguments, FENDREL_DAY_COUNT_FRACTION_PARAMETERS) \
    ARGUMENTS(Addmonth_arguments, FENDREL_ADDMONTH_PARAMETERS)                     \
    ARGUMENTS(Number_of_days_arguments, FENDREL_NUMBER_OF_DAYS_PARAMETERS)         \
    ARGUMENTS(Business_day_arguments, FENDREL_BUSINESS_DAY_PARAMETERS)             \
    ARGUMENTS(Cf_keyratios_arguments, FENDREL_CF_KEYRATIOS_PARAMETERS)             \
    ARGUMENTS(Add_days_arguments, FENDREL_ADD_DAYS_PARAMETERS)

// The methods in the order of their slots in the interface, with their dispatch ids, for
// good: METHOD(name, dispid, Struct, PARAMETERS).
#define FENDREL_METHODS(METHOD)                                                                          \
    METHOD(Cashflow, 0x60030000, Cashflow_arguments, FENDREL_CASHFLOW_PARAMETERS)                        \
    METHOD(KXNext_pay_date, 0x60030001, Pay_date_arguments, FENDREL_PAY_DATE_PARAMETERS)                 \
    METHOD(KXPrevious_pay_date, 0x60030002, Pay_date_arguments, FENDREL_PAY_DATE_PARAMETERS)             \
    METHOD(KXDay_count_fraction, 0x60030003, Day_count_fraction_arguments,                               \
           FENDREL_DAY_COUNT_FRACTION_PARAMETERS)                                                        \
    METHOD(KXAddmonth, 0x60030004, Addmonth_arguments, FENDREL_ADDMONTH_PARAMETERS)                      \
    METHOD(KXNumber_of_days, 0x60030005, Number_of_days_arguments, FENDREL_NUMBER_OF_DAYS_PARAMETERS)    \
    METHOD(KXBusiness_day, 0x60030006, Business_day_arguments, FENDREL_BUSINESS_DAY_PARAMETERS)          \
    METHOD(KXCf_keyratios, 0x60030007, Cf_keyratios_arguments, FENDREL_CF_KEYRATIOS_PARAMETERS)          \
    METHOD(KXAdd_days, 0x60030008, Add_days_arguments, FENDREL_ADD_DAYS_PARAMETERS)
