// The conventions of government and common corporate bonds by market. Each market's
// bonds are bullets whose payment dates move to the next business day of its calendar
// (following) while interest runs between the unmoved coupon dates. Each coupon is the
// rate over the coupons a year, and the calendar convention governs the accrued interest;
// the discounting keeps the engine's 30E/360, whose whole periods give the yields of
// whole coupon periods that these markets quote.
#include "fendrel/markets.h"

#include <algorithm>

#include "fendrel/dispatch.h"

namespace fendrel {

namespace {

// What every market here shares.
constexpr Market_setting Bullet_on_business_days[] = {{"btype", "bullet"},
                                                      {"b_day_adj", "true"},
                                                      {"bus_day_con", "following"},
                                                      {"Adj_pmts", "false"},
                                                      {"eq_coup", "true"}};

// US Treasury notes and bonds: a bond maturing on a month end pays on month ends.
constexpr Market_setting Treasury[] = {{"cpy", "2"}, {"cal_conv", "act/act"}, {"eom_con", "eom"}};
constexpr Market_setting Annual_actual[] = {{"cpy", "1"}, {"cal_conv", "act/act"}};
constexpr Market_setting Semiannual_actual[] = {{"cpy", "2"}, {"cal_conv", "act/act"}};
constexpr Market_setting Japanese_government[] = {{"cpy", "2"}, {"cal_conv", "act/365"}};
constexpr Market_setting Eurobond[] = {{"cpy", "1"}, {"cal_conv", "30e/360"}};
constexpr Market_setting Us_corporate[] = {{"cpy", "2"}, {"cal_conv", "30/360"}};

// UK gilts go ex-dividend seven business days before each coupon date (UK Debt Management Office).
constexpr int Gilt_ex_dividend_business_days = 7;

constexpr Market Market_table[] = {
    {"treasury",
     "US Treasury notes and bonds: semi-annual coupons, actual/actual, month-end maturities pay on month ends; US "
     "government bond market business days (US Treasury, SIFMA)",
     "US_GOVT", Treasury},
    {"bund", "German federal bonds (Bund, Bobl): annual coupons, actual/actual; TARGET business days (Finanzagentur)",
     "TARGET", Annual_actual},
    {"oat", "French OAT: annual coupons, actual/actual; TARGET business days (Agence France Tresor)", "TARGET",
     Annual_actual},
    {"btp", "Italian BTP: semi-annual coupons, actual/actual; TARGET business days (Italian Treasury)", "TARGET",
     Semiannual_actual},
    {"gilt",
     "UK gilts: semi-annual coupons, actual/actual, ex-dividend seven business days before a coupon date; UK "
     "business days (UK Debt Management Office)",
     "UK", Semiannual_actual, Gilt_ex_dividend_business_days},
    {"jgb",
     "Japanese government bonds: semi-annual coupons of half the annual rate, actual/365; Japanese business days "
     "(Ministry of Finance)",
     "JAPAN", Japanese_government, 0,
     "JGB accrued interest leaves 29 February out of its days (NL/365); actual/365 counts it, a day more of accrued "
     "interest in a period that holds one"},
    {"eurobond", "Eurobonds in euro: annual coupons, 30E/360; TARGET business days (ICMA rules)", "TARGET", Eurobond},
    {"us_corporate",
     "US corporate bonds: semi-annual coupons, 30/360 (US rule); US government bond market business "
     "days (SIFMA)",
     "US_GOVT", Us_corporate},
};

}  // namespace

std::span<const Market> Markets() { return Market_table; }

std::vector<Market_setting> Market_settings(const Market& market) {
    std::vector<Market_setting> settings(std::begin(Bullet_on_business_days), std::end(Bullet_on_business_days));
    settings.insert(settings.end(), market.settings.begin(), market.settings.end());
    return settings;
}

const Market* Find_market(std::string_view name) {
    const auto found = std::find_if(std::begin(Market_table), std::end(Market_table),
                                    [&](const Market& market) { return Same_name(market.name, name); });
    return found == std::end(Market_table) ? nullptr : found;
}

}  // namespace fendrel
