// Every calendar against QuantLib's calendar of the same market, day by day over a range of
// years: a day is a business day in ours exactly when it is one in QuantLib's, but for the
// intended differences listed below, each of which must still occur.
//
//     calendar_check FROM_YEAR TO_YEAR
#include <cstdio>
#include <cstdlib>
#include <ql/time/calendars/australia.hpp>
#include <ql/time/calendars/canada.hpp>
#include <ql/time/calendars/france.hpp>
#include <ql/time/calendars/germany.hpp>
#include <ql/time/calendars/italy.hpp>
#include <ql/time/calendars/japan.hpp>
#include <ql/time/calendars/switzerland.hpp>
#include <ql/time/calendars/target.hpp>
#include <ql/time/calendars/unitedkingdom.hpp>
#include <ql/time/calendars/unitedstates.hpp>
#include <string>
#include <string_view>

#include "fendrel/holidays.h"
#include "fendrel/variant.h"
#include "holidays/rules.h"

namespace {

using namespace fendrel;

struct Peer {
    // Must be a name Find_calendar knows; it also ties the peer to its entries in
    // Intended_differences.
    std::string_view name;
    QuantLib::Calendar calendar;
};

// QuantLib often has several calendars for one country, so each name is paired with one market of
// it. Another choice, such as Settlement for GovernmentBond, would report differences that are no
// error in our rules.
const Peer Peers[] = {
    {"TARGET", QuantLib::TARGET()},
    {"US_GOVT", QuantLib::UnitedStates(QuantLib::UnitedStates::GovernmentBond)},
    {"NYSE", QuantLib::UnitedStates(QuantLib::UnitedStates::NYSE)},
    {"UK", QuantLib::UnitedKingdom(QuantLib::UnitedKingdom::Settlement)},
    {"FRANKFURT", QuantLib::Germany(QuantLib::Germany::FrankfurtStockExchange)},
    {"FRANCE", QuantLib::France(QuantLib::France::Settlement)},
    {"ITALY", QuantLib::Italy(QuantLib::Italy::Settlement)},
    {"SWITZERLAND", QuantLib::Switzerland()},
    {"JAPAN", QuantLib::Japan()},
    {"CANADA", QuantLib::Canada(QuantLib::Canada::Settlement)},
    {"AUSTRALIA", QuantLib::Australia()},
};

bool Is_ascension_or_whit_monday(int32_t serial) {
    // Both feasts are counted from the Easter of the day's own year. In 2024 Easter is 31 March,
    // so they fall on 9 May and 20 May.
    const int32_t easter = holidays::Easter_sunday(Civil_from_serial(serial).year);
    return serial == easter + holidays::Ascension_thursday || serial == easter + holidays::Whit_monday;
}

bool Is_may_10_or_21(int32_t serial) {
    const Civil_date date = Civil_from_serial(serial);
    // Holds in each year, whatever the date of Easter: these are the days QuantLib closes in place
    // of the two movable ones.
    return date.month == 5 && (date.day == 10 || date.day == 21);
}

// Where ours differs from QuantLib 1.29 on purpose: the days each covers, and a year it
// shows in, so that a range including that year must show it.
struct Intended_difference {
    std::string_view calendar;
    std::string_view reason;
    // Called only for days on which the two calendars disagree, so it may also cover days on which
    // they happen to agree. A plain function pointer suffices because the lambdas capture nothing.
    bool (*covers)(int32_t serial);
    int shows_in;
    // Counted up during the run, which is why the table below is not const.
    int occurrences = 0;
};

Intended_difference Intended_differences[] = {
    {"FRANCE", "Ascension and Whit Monday fall 39 and 50 days after Easter; QuantLib 1.29 closes 10 and 21 May",
     [](int32_t serial) { return Is_ascension_or_whit_monday(serial) || Is_may_10_or_21(serial); }, 2024},
    {"NYSE", "the exchange closed for the National Day of Mourning for President Carter, 9 January 2025",
     [](int32_t serial) { return serial == Serial_from_civil(2025, 1, 9); }, 2025},
};

Intended_difference* Intended(std::string_view calendar, int32_t serial) {
    for (Intended_difference& difference : Intended_differences) {
        // Returns a pointer into the table, so that the caller can count the occurrence on the
        // entry itself. The first entry that covers the day wins; null means that the difference
        // is unexplained.
        if (difference.calendar == calendar && difference.covers(serial)) return &difference;
    }
    return nullptr;
}

bool Is_weekend(int32_t serial) {
    // Serial 1 is Sunday, 31 December 1899, and (1 + 6) % 7 = 0. Serial 36923, 1 February 2001,
    // gives 4, a Thursday.
    const int32_t weekday = (serial + 6) % 7;  // 0 Sunday ... 6 Saturday
    return weekday == 0 || weekday == 6;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong number of arguments leaves both years at 0, as does text that atoi cannot read, and
    // the range check below then prints the usage.
    const int from_year = argc == 3 ? std::atoi(argv[1]) : 0, to_year = argc == 3 ? std::atoi(argv[2]) : 0;
    if (from_year < First_calendar_year || to_year > Last_calendar_year || from_year > to_year) {
        std::fprintf(stderr, "usage: calendar_check FROM_YEAR TO_YEAR (within %d to %d)\n", First_calendar_year,
                     Last_calendar_year);
        return 2;
    }
    const auto first = static_cast<int32_t>(Serial_from_civil(from_year, 1, 1));
    const auto last = static_cast<int32_t>(Serial_from_civil(to_year, 12, 31));
    int unexplained = 0;
    for (const Peer& peer : Peers) {
        const Holiday_calendar* calendar = Find_calendar(peer.name);
        if (calendar == nullptr) {
            std::printf("%s: no such calendar\n", std::string(peer.name).c_str());
            // A name without a calendar counts as a failure, but the remaining calendars are still
            // compared.
            ++unexplained;
            continue;
        }
        int days = 0, holidays = 0, intended = 0;
        for (int32_t serial = first; serial <= last; ++serial) {
            // Is_holiday answers for holidays alone and may be true on a Saturday, so the weekend
            // is tested separately.
            const bool ours = !Is_weekend(serial) && !Is_holiday(*calendar, serial);
            // QuantLib numbers its days as our serials do, so the serial passes over without
            // conversion.
            const bool theirs = peer.calendar.isBusinessDay(QuantLib::Date(serial));
            ++days;
            // Holidays on a weekend are left out, as they close no further day.
            if (!ours && !Is_weekend(serial)) ++holidays;
            if (ours == theirs) continue;
            if (Intended_difference* difference = Intended(peer.name, serial)) {
                ++difference->occurrences;
                ++intended;
                continue;
            }
            std::printf("%s %s: a business day in %s only\n", std::string(peer.name).c_str(),
                        Iso_date_text(serial).c_str(), ours ? "ours" : "QuantLib's");
            ++unexplained;
        }
        std::printf("%-12s %6d days compared, %5d weekday holidays, %4d intended differences\n",
                    std::string(peer.name).c_str(), days, holidays, intended);
    }
    for (const Intended_difference& difference : Intended_differences) {
        // An entry is excused if it occurred or if its year lies outside the range: a run over
        // 2000 to 2010 says nothing about 2024. Otherwise the two calendars now agree, and the
        // entry is reported so that it cannot hide a later error.
        if (difference.occurrences > 0 || difference.shows_in < from_year || difference.shows_in > to_year) continue;
        std::printf("%s: an intended difference no longer occurs in %d: %s\n", std::string(difference.calendar).c_str(),
                    difference.shows_in, std::string(difference.reason).c_str());
        ++unexplained;
    }
    std::printf("%s\n", unexplained == 0 ? "agree" : "DISAGREE");
    // Exit status 1 covers missing calendars, unexplained days and stale entries alike; 2 is kept
    // for wrong arguments.
    return unexplained == 0 ? 0 : 1;
}
