// Peer cross-check of the cash-flow engine: for bullet bonds under 30E/360 without
// business-day adjustment and with a maturity day of 27 or less (below every month cap of
// the month stepping), the payment dates, the coupons and the accrued interest are those
// of QuantLib's fixed-rate bond on a backward schedule with the European 30/360 basis.
#include <gtest/gtest.h>

#include <ql/cashflows/fixedratecoupon.hpp>
#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/schedule.hpp>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cashflow/cashflow.h"
#include "peer_support.h"

using namespace fendrel;

namespace {

namespace ql = QuantLib;

// One random test case. The dates are serial day numbers as the engine uses them, and Engine and
// Peer both read the same Bond, so a difference between the two tables comes from the calculation
// and not from the inputs.
struct Bond {
    double settlement, maturity;
    int cpy;
    double rate;

    std::string Describe() const {
        std::ostringstream s;
        s << "settlement " << ql::io::iso_date(To_ql(settlement)) << ", maturity " << ql::io::iso_date(To_ql(maturity))
          << ", cpy " << cpy << ", rate " << rate;
        return s.str();
    }
};

Bond Generate(std::mt19937& random) {
    static const int frequencies[] = {1, 2, 4, 12};
    Bond b{};
    b.settlement = Make_date(Draw(random, 1990, 2035), Draw(random, 1, 12), Draw(random, 1, 31));
    // The term is at least 31 days. Clamping the day below takes back at most 4 of them (31 to
    // 27), so maturity stays at least 27 days after settlement and Peer has a coupon to which it
    // can add the redemption.
    const double end = b.settlement + Draw(random, 31, 30 * 365);
    const Civil_date m = Civil_from_serial(end);
    b.maturity = Make_date(m.year, m.month, std::min(m.day, 27));
    b.cpy = frequencies[Draw(random, 0, 3)];
    b.rate = Draw(random, 0, 1200) / 100.0;
    return b;
}

// The engine's table, as (date, redemption, interest) rows.
struct Row {
    double date, redemption, interest;
};

std::vector<Row> Engine(const Bond& b) {
    Cashflow_arguments bond;
    bond.settlement = Variant::Date(b.settlement);
    bond.maturity = Variant::Date(b.maturity);
    bond.btype = Variant::I2(1);
    bond.fst_rate = Variant::R8(b.rate);
    bond.cpy = Variant::I2(static_cast<int16_t>(b.cpy));
    const Variant table = FuncLib::Cashflow(bond);
    std::vector<Row> rows;
    // The table counts from 1 and the vector from 0, so the settlement row with the accrued
    // interest becomes element 0 and payment k sits at element k + 1.
    for (int32_t r = 1; r <= table.array().bounds()[0].upper; ++r)
        rows.push_back({To_double(table.array().at({r, 1})), To_double(table.array().at({r, 2})),
                        To_double(table.array().at({r, 3}))});
    return rows;
}

struct Peer_flows {
    std::vector<Row> payments;  // coupons after settlement, the redemption added to the last
    double accrued = 0;
};

Peer_flows Peer(const Bond& b) {
    const ql::Date settlement = To_ql(b.settlement), maturity = To_ql(b.maturity);
    // Starting two years before settlement keeps the irregular first period of the backward
    // schedule away from the one that holds settlement, even with yearly coupons.
    const ql::Schedule schedule(settlement - ql::Period(2, ql::Years), maturity,
                                ql::Period(static_cast<ql::Frequency>(b.cpy)), ql::NullCalendar(), ql::Unadjusted,
                                ql::Unadjusted, ql::DateGeneration::Backward, false);
    const ql::FixedRateBond bond(0, 100.0, schedule, {b.rate / 100.0}, ql::Thirty360(ql::Thirty360::European),
                                 ql::Unadjusted, 100.0);
    Peer_flows flows;
    for (const auto& flow : bond.cashflows()) {
        const auto coupon = ql::ext::dynamic_pointer_cast<ql::FixedRateCoupon>(flow);
        // The interval is half open: a settlement on a coupon date belongs to the period that
        // starts there and accrues 0.
        if (coupon && coupon->accrualStartDate() <= settlement && settlement < coupon->accrualEndDate())
            flows.accrued = coupon->accruedAmount(settlement);
        // A coupon paid on the settlement date itself belongs to the seller and is left out, as in
        // the engine's table.
        if (flow->date() <= settlement) continue;
        // QuantLib places the redemption after the coupon of the same date, so back() is the last
        // coupon when the other branch runs.
        if (coupon)
            flows.payments.push_back({From_ql(flow->date()), 0.0, flow->amount()});
        else
            flows.payments.back().redemption += flow->amount();
    }
    return flows;
}

TEST(CashflowPeer, BulletBondsMatchFixedRateBonds) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 3000; ++i) {
        const Bond b = Generate(random);
        const std::vector<Row> engine = Engine(b);
        const Peer_flows peer = Peer(b);
        ASSERT_EQ(engine.size(), peer.payments.size() + 1) << b.Describe();
        // The engine shows accrued interest as a negative amount, the peer as a positive one.
        EXPECT_NEAR(engine[0].interest, -peer.accrued, 1e-6) << b.Describe();
        for (std::size_t k = 0; k < peer.payments.size(); ++k) {
            const Row& e = engine[k + 1];
            const Row& p = peer.payments[k];
            ASSERT_EQ(e.date, p.date) << b.Describe() << ", payment " << k + 1;
            EXPECT_NEAR(e.interest, p.interest, 1e-6) << b.Describe() << ", payment " << k + 1;
            EXPECT_NEAR(e.redemption, p.redemption, 1e-9) << b.Describe() << ", payment " << k + 1;
        }
    }
}

}  // namespace
