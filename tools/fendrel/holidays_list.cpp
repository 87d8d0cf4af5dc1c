/*
 * Prints the closed days of the named calendars between two bounds, one ISO date a line. Both
 * bounds become whole day numbers first, and bad or reversed ones end in a Usage_error before
 * anything is written. The csv format differs from the other only by its header line.
 */
#include "holidays_list.h"

#include <cmath>
#include <iostream>

#include "command_words.h"
#include "conventions.h"

namespace fendrel {

namespace {

// A date, or a year: its first day, or its last when the range ends there.
int32_t Day_of_bound(const std::string& text, bool range_end) {
    // Stays empty when the text does not parse, and so falls through both tests to the error
    // below.
    Variant value;
    try {
        value = Parse_literal(text);
    } catch (const Input_error&) {
    }
    if (value.kind() == Kind::Date) return static_cast<int32_t>(std::floor(value.r8()));
    if (Is_number(value)) {
        const double year = To_double(value);
        // Only whole years count: 2027 as both bounds covers 2027-01-01 to 2027-12-31, while
        // 2027.5 and 27 are refused.
        if (year == std::trunc(year) && year >= 100 && year <= 9999)
            return static_cast<int32_t>(range_end ? Make_date(static_cast<int32_t>(year), 12, 31)
                                                  : Make_date(static_cast<int32_t>(year), 1, 1));
    }
    throw Usage_error("holidays takes dates (2027-01-01) or years (2027), not " + Quoted_input(text));
}

}  // namespace

int Holidays_command(const std::string& names, const std::string& from, const std::string& to,
                     const std::string& format) {
    const int32_t first = Day_of_bound(from, false), last = Day_of_bound(to, true);
    if (first > last) throw Usage_error("holidays: " + Quoted_input(from) + " is after " + Quoted_input(to));
    const std::vector<const Holiday_calendar*> calendars = Calendars_named(names);
    if (format == "csv") std::cout << "date\n";
    for (const int32_t day : Joined_holidays(calendars, first, last)) std::cout << Iso_date_text(day) << '\n';
    return Exit_success;
}

}  // namespace fendrel
