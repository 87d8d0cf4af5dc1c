// Cross-check of the yield solver with QuantLib's bond functions: bullet bonds under
// 30E/360 with a compounded broken first period, annual and semi-annual compounding.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include <ql/cashflows/coupon.hpp>
#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/pricingengines/bond/bondfunctions.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/schedule.hpp>

#include "keyratios/keyratios.h"
#include "peer_support.h"

using namespace fendrel;

namespace {

namespace ql = QuantLib;

// A generated bond: the peer's instrument and its settlement date.
struct Peer_bond {
    ql::Date settlement;
    ql::Frequency frequency;
    double coupon;  // percent
    ql::ext::shared_ptr<ql::FixedRateBond> bond;
    std::string description;
};

Peer_bond Generate(std::mt19937& rng) {
    std::uniform_int_distribution<int> settle_day(0, 31 * 365), term_days(20, 30 * 365), lead_days(1, 400);
    std::uniform_int_distribution<int> frequency_pick(0, 3), coupon_eighths(0, 96);
    const ql::Frequency frequencies[] = {ql::Annual, ql::Semiannual, ql::Quarterly, ql::Monthly};
    Peer_bond p;
    p.settlement = ql::Date(1, ql::January, 2000) + settle_day(rng);
    const ql::Date maturity = p.settlement + term_days(rng), issue = p.settlement - lead_days(rng);
    p.frequency = frequencies[frequency_pick(rng)];
    p.coupon = coupon_eighths(rng) / 8.0;
    ql::Schedule schedule = ql::MakeSchedule()
                                .from(issue)
                                .to(maturity)
                                .withFrequency(p.frequency)
                                .withCalendar(ql::NullCalendar())
                                .withConvention(ql::Unadjusted)
                                .backwards();
    p.bond =
        ql::ext::make_shared<ql::FixedRateBond>(0, 100.0, schedule, std::vector<ql::Rate>{p.coupon / 100},
                                                ql::Thirty360(ql::Thirty360::European), ql::Unadjusted, 100.0, issue);
    std::ostringstream text;
    text << "settlement " << p.settlement << " maturity " << maturity << " issue " << issue << " frequency "
         << p.frequency << " coupon " << p.coupon;
    p.description = text.str();
    return p;
}

// A date of the peer as the date of the same serial number.
Variant Serial_date(const ql::Date& date) { return Variant::Date(static_cast<double>(date.serialNumber())); }

// The bond's cash-flow array, written by hand from the peer's flows after settlement:
// row 1 settlement and minus the accrued interest, then one row per payment date with
// its redemption and interest.
Variant Cash_flow_array(const Peer_bond& p) {
    std::map<ql::Date, std::pair<double, double>> rows;  // date -> redemption, interest
    for (const auto& flow : p.bond->cashflows()) {
        if (flow->date() <= p.settlement) continue;
        const bool interest = ql::ext::dynamic_pointer_cast<ql::Coupon>(flow) != nullptr;
        (interest ? rows[flow->date()].second : rows[flow->date()].first) += flow->amount();
    }
    std::vector<Payment_row> payments;
    for (const auto& [date, amounts] : rows)
        payments.push_back({Serial_date(date), R8(amounts.first), R8(amounts.second)});
    return Cash_flows(Serial_date(p.settlement), -p.bond->accruedAmount(p.settlement), payments);
}

// The engine as Cashflow calls it, under calendar convention 0 and discounting
// convention 0; the bond's coupon gives the solver its starting yield.
std::vector<double> Key_figures(const Variant& pmt_array, const Peer_bond& p, std::vector<double> request) {
    std::vector<Variant> cells;
    for (double cell : request) cells.push_back(R8(cell));
    Variant table = pmt_array, drate = Request(std::move(cells)), red_price = Variant::I2(100);
    Variant cal_con = Variant::I2(0), coupon = Variant::R8(p.coupon),
            cpy = Variant::I2(static_cast<int16_t>(p.frequency));
    Variant prev_pay = Variant::Missing(), next_pay = Variant::Missing();
    Variant cal_acc_only = Variant::Bool(true), margin_mode = Variant::Missing();
    return Numbers(FuncLib::Calc_keyratios(table, red_price, drate, cal_con, coupon, cpy, prev_pay, next_pay,
                                           cal_acc_only, margin_mode));
}

double Relative(double a, double b) { return std::abs(a - b) / std::max(1.0, std::abs(b)); }

const double Tolerance = 1e-6;

// Yield mode at yield y with compounding code c: dirty price, Macaulay and modified
// duration and convexity. Returns the engine's figures.
std::vector<double> Check_yield_mode(const Peer_bond& p, const Variant& pmt_array, const ql::InterestRate& rate, int c,
                                     const std::string& what) {
    auto figures = Key_figures(pmt_array, p, {rate.rate() * 100, double(c), 0, 8, 9, 10.0 + 2 * c, 14.0 + 2 * c});
    const double peer[] = {
        ql::BondFunctions::dirtyPrice(*p.bond, rate, p.settlement),
        ql::BondFunctions::duration(*p.bond, rate, ql::Duration::Macaulay, p.settlement),
        ql::BondFunctions::duration(*p.bond, rate, ql::Duration::Modified, p.settlement),
        ql::BondFunctions::convexity(*p.bond, rate, p.settlement),
    };
    const char* names[] = {"dirty price", "Macaulay duration", "modified duration", "convexity"};
    EXPECT_EQ(figures.size(), 4u) << what;
    for (std::size_t i = 0; i < 4 && i < figures.size(); ++i)
        EXPECT_LT(Relative(figures[i], peer[i]), Tolerance)
            << names[i] << ": " << figures[i] << " vs " << peer[i] << ", " << what;
    return figures;
}

// Price mode: the yield of the peer's clean price, in percent. The solver stops once the
// price is within 0.00001, which allows a yield error of that over the price change per
// percentage point.
void Check_price_mode(const Peer_bond& p, const Variant& pmt_array, const ql::InterestRate& rate, int c,
                      const std::vector<double>& figures, const std::string& what) {
    const double clean = ql::BondFunctions::cleanPrice(*p.bond, rate, p.settlement);
    const double peer_yield = ql::BondFunctions::yield(*p.bond, clean, rate.dayCounter(), ql::Compounded,
                                                       rate.frequency(), p.settlement, 1e-12) *
                              100;
    const double per_point = figures[2] * figures[0] / 100;
    auto solved = Key_figures(pmt_array, p, {clean, 7, 0, double(c)});
    EXPECT_NEAR(solved[0], peer_yield, Tolerance + 0.00001 / per_point) << what << " clean " << clean;
}

TEST(KeyratiosPeer, YieldsDurationsAndConvexityMatchQuantLib) {
    std::mt19937 rng(20010101);
    const ql::DayCounter thirty_e = ql::Thirty360(ql::Thirty360::European);
    for (int i = 0; i < 2000; ++i) {
        const Peer_bond p = Generate(rng);
        const Variant pmt_array = Cash_flow_array(p);
        const double yield = std::uniform_real_distribution<double>(0.005, 0.15)(rng);
        for (int c : {0, 1}) {
            const ql::InterestRate rate(yield, thirty_e, ql::Compounded, c == 0 ? ql::Annual : ql::Semiannual);
            const std::string what = p.description + " yield " + std::to_string(yield) + " code " + std::to_string(c);
            const auto figures = Check_yield_mode(p, pmt_array, rate, c, what);
            if (figures.size() == 4) Check_price_mode(p, pmt_array, rate, c, figures, what);
        }
    }
}

}  // namespace
