// Peer cross-check of the coupon dates: QuantLib's backward schedule from maturity,
// unadjusted, without end-of-month rolling, on the null calendar, has the same next
// and previous coupon dates whenever the maturity day is 27 or less (below every
// month cap of the month stepping).
#include <gtest/gtest.h>

#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/schedule.hpp>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "daycount/daycount.h"
#include "peer_support.h"

using namespace fendrel;

namespace {

namespace ql = QuantLib;

ql::Frequency Frequency_of(int cpy) {
    switch (cpy) {
    case 1: return ql::Annual;
    case 2: return ql::Semiannual;
    case 3: return ql::EveryFourthMonth;
    case 4: return ql::Quarterly;
    case 6: return ql::Bimonthly;
    default: return ql::Monthly;
    }
}

struct Peer_dates {
    ql::Date next, previous;
};

// The first schedule date strictly after settlement and the one before it.
Peer_dates Peer(const ql::Date& settlement, const ql::Date& maturity, int cpy) {
    const ql::Date effective = settlement - ql::Period(2, ql::Years);
    const ql::Schedule schedule(effective, maturity, ql::Period(Frequency_of(cpy)), ql::NullCalendar(),
                                ql::Unadjusted, ql::Unadjusted, ql::DateGeneration::Backward, false);
    const auto& dates = schedule.dates();
    const auto next = std::upper_bound(dates.begin(), dates.end(), settlement);
    return {*next, *(next - 1)};
}

TEST(CouponDatesPeer, MatchBackwardScheduleFromMaturity) {
    std::mt19937 random(20010115);
    const int frequencies[] = {1, 2, 3, 4, 6, 12};
    int ties = 0;
    for (int i = 0; i < 10000; ++i) {
        const int cpy = frequencies[Draw(random, 0, 5)];
        const double maturity = Make_date(Draw(random, 1960, 2080), Draw(random, 1, 12), Draw(random, 1, 27));
        double settlement = maturity - Draw(random, 1, 30 * 365);
        Peer_dates expected = Peer(To_ql(settlement), To_ql(maturity), cpy);
        if (Draw(random, 0, 3) == 0 && expected.next < To_ql(maturity)) {
            // Settlement on a coupon date: the next one is a period later.
            settlement = From_ql(expected.next);
            expected = Peer(expected.next, To_ql(maturity), cpy);
            ++ties;
        }

        Variant s = Variant::Date(settlement), m = Variant::Date(maturity), c = Variant::I2(static_cast<int16_t>(cpy));
        Variant is_imm = Variant::Bool(false), end_of_m = Variant::Missing(), eom_con = Variant::Missing(),
                cal_con = Variant::Missing();
        const Variant next = FuncLib::Next_pay_date(s, m, c, is_imm, end_of_m, eom_con, cal_con);
        const Variant previous = FuncLib::Previous_pay_date(s, m, c, is_imm, end_of_m, eom_con, cal_con);

        std::ostringstream inputs;
        inputs << "case " << i << ": settlement " << To_ql(settlement) << ", maturity " << To_ql(maturity)
               << ", cpy " << cpy;
        ASSERT_EQ(To_ql(To_date(next)), expected.next) << inputs.str();
        ASSERT_EQ(To_ql(To_date(previous)), expected.previous) << inputs.str();
    }
    EXPECT_GT(ties, 1000);
}

}  // namespace
