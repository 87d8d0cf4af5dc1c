#include "conventions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fendrel/fendrel.h"
#include "labels.h"
#include "variant_text.h"

namespace fendrel {

namespace {

// The methods each word goes with.
constexpr std::string_view Cashflow_method = "Cashflow";
constexpr std::string_view Business_day_method = "KXBusiness_day";

// Cashflow adjusts the previous coupon date too, at most a year before settlement, and an
// IMM maturity moves up to a month on; every adjusted date may walk a business-day walk's
// length further.
constexpr int32_t Days_before_settlement = 366 + Business_day_walk_limit;
constexpr int32_t Days_after_maturity = 31 + Business_day_walk_limit;

const Holiday_calendar& Calendar_named(std::string_view name) {
    if (const Holiday_calendar* calendar = Find_calendar(name)) return *calendar;
    throw Input_error("calendar: no calendar is named " + Quoted_input(name) + " (fendrel codes calendar lists them)" +
                      Did_you_mean(name, Calendar_names()));
}

const Market& Market_named(std::string_view name) {
    if (const Market* market = Find_market(name)) return *market;
    throw Input_error("market: no market is named " + Quoted_input(name) + " (fendrel codes market lists them)" +
                      Did_you_mean(name, Market_names()));
}

std::string One_market_name(std::string_view value) {
    const std::vector<std::string> names = Parted_by_commas(value);
    if (names.size() != 1) throw Input_error("market: one name (fendrel codes market lists them)");
    return names.front();
}

// The serial of an argument that is a date, or none (missing, or no date the engine reads).
std::optional<int32_t> Serial_of(const Variant& argument) {
    if (argument.Is_missing()) return std::nullopt;
    try {
        return static_cast<int32_t>(std::floor(To_date(argument)));
    } catch (const Automation_error&) {
        return std::nullopt;
    }
}

Variant& Argument(const Method_entry& method, std::vector<Variant>& args, std::string_view name) {
    return args[Parameter_index(method, name)];
}

// The days the call can reach: from settlement (or an earlier previous coupon date) back
// a period and a walk, to maturity on by an IMM month and a walk; for a business day, a walk
// either way.
std::optional<std::pair<int32_t, int32_t>> Days_reached(const Method_entry& method, std::vector<Variant>& args) {
    if (method.name == Business_day_method) {
        const auto day = Serial_of(Argument(method, args, "pay_date"));
        if (!day) return std::nullopt;
        return std::pair{*day - Business_day_walk_limit, *day + Business_day_walk_limit};
    }
    const auto settlement = Serial_of(Argument(method, args, "settlement"));
    const auto maturity = Serial_of(Argument(method, args, "maturity"));
    if (!settlement || !maturity) return std::nullopt;
    const int32_t first = std::min(*settlement, Serial_of(Argument(method, args, "prev_d")).value_or(*settlement));
    return std::pair{first - Days_before_settlement, std::max(*settlement, *maturity) + Days_after_maturity};
}

// Whether a day is a business day of the joined calendars on the weekend code 0.
bool Is_business_day(const std::vector<const Holiday_calendar*>& calendars, int32_t serial) {
    const int16_t weekday = Weekday_of(Variant::Date(serial));
    if (weekday == 1 || weekday == 7) return false;
    return std::none_of(calendars.begin(), calendars.end(),
                        [&](const Holiday_calendar* calendar) { return Is_holiday(*calendar, serial); });
}

// v_hol with the holidays added: the caller's elements in their order, then these, as a
// list from 0. A v_hol that is no array is left for the call to refuse.
void Add_holidays(Variant& v_hol, const std::vector<int32_t>& days) {
    if (!v_hol.Is_missing() && !v_hol.Is_array()) return;
    std::vector<Variant> items;
    if (v_hol.Is_array()) items = v_hol.array().cells();
    for (const int32_t day : days) items.push_back(Variant::Date(day));
    Variant_array list(Array_shape{{0, static_cast<int32_t>(items.size()) - 1}});
    std::copy(items.begin(), items.end(), list.cells().begin());
    v_hol = Variant::Array(std::move(list));
}

// Each market's settings as the values Cashflow takes, read once.
const std::vector<std::pair<std::size_t, Variant>>& Market_values(const Market& market) {
    static const std::vector<std::vector<std::pair<std::size_t, Variant>>> values = [] {
        const Method_entry& cashflow = *Find_method(Cashflow_method);
        const Argument_reader reader(cashflow);
        std::vector<std::vector<std::pair<std::size_t, Variant>>> all;
        for (const Market& each : Markets()) {
            all.emplace_back();
            for (const Market_setting& setting : Market_settings(each)) {
                const std::size_t index = Parameter_index(cashflow, setting.parameter);
                all.back().emplace_back(index, reader.Read(index, std::string(setting.literal)));
            }
        }
        return all;
    }();
    return values[static_cast<std::size_t>(&market - Markets().data())];
}

// A coupon date on the grid back from maturity, as KXNext_pay_date or KXPrevious_pay_date
// (grid_method) works it out with the arguments of Cashflow's call, the month-end rule
// asked for as Cashflow asks for it: by a maturity on the last day of its month.
std::optional<int32_t> Grid_date(std::string_view grid_method, const Method_entry& cashflow,
                                 std::vector<Variant>& args) {
    const auto maturity = Serial_of(Argument(cashflow, args, "maturity"));
    if (!maturity) return std::nullopt;
    Variant is_imm = Argument(cashflow, args, "is_imm");
    if (is_imm.Is_missing()) is_imm = Variant::Bool(false);  // Cashflow's default
    const bool month_end = Day_of(Variant::Date(*maturity + 1)) == 1;
    const Method_entry& method = *Find_method(grid_method);
    Named_arguments named = {{"settlement", Argument(cashflow, args, "settlement")},
                             {"maturity_date", Argument(cashflow, args, "maturity")},
                             {"cpy", Argument(cashflow, args, "cpy")},
                             {"is_imm", is_imm},
                             {"end_of_m", Variant::Bool(month_end)},
                             {"eom_con", Argument(cashflow, args, "eom_con")}};
    try {
        const auto code = static_cast<int16_t>(To_int16(Argument(cashflow, args, "cal_conv")) % 10);
        named.emplace_back("cal_con", Variant::I2(code));
        std::vector<Variant> call = Arrange_arguments(method, {}, named);
        fendrel object;
        return Serial_of(Invoke(object, method, call));
    } catch (const Automation_error&) {
        return std::nullopt;
    }
}

// The next coupon date after settlement as Cashflow's schedule has it, unadjusted: next_d
// when given after settlement, else the date on the grid.
std::optional<int32_t> Next_coupon_date(const Method_entry& cashflow, std::vector<Variant>& args) {
    const auto settlement = Serial_of(Argument(cashflow, args, "settlement"));
    if (!settlement) return std::nullopt;
    if (const auto next = Serial_of(Argument(cashflow, args, "next_d")); next && *next > *settlement) return next;
    return Grid_date("KXNext_pay_date", cashflow, args);
}

// Cashflow works out its next and previous coupon dates without the month-end rule, so a
// bond that pays on month ends would accrue from the wrong day, and one settling on a 28
// February coupon date would find its next coupon before settlement: its market gives
// the dates, as the month-end rule places them.
void Set_month_end_reference_dates(const Method_entry& cashflow, std::vector<Variant>& args) {
    const Variant& month_end_word = Argument(cashflow, args, "eom_con");
    if (!month_end_word.Is_string() || month_end_word.text() != u"eom") return;
    const auto settlement = Serial_of(Argument(cashflow, args, "settlement"));
    if (!settlement) return;
    Variant &next_d = Argument(cashflow, args, "next_d"), &prev_d = Argument(cashflow, args, "prev_d");
    if (next_d.Is_missing())
        if (const auto next = Grid_date("KXNext_pay_date", cashflow, args); next && *next > *settlement)
            next_d = Variant::Date(*next);
    if (prev_d.Is_missing())
        if (const auto previous = Grid_date("KXPrevious_pay_date", cashflow, args); previous && *previous < *settlement)
            prev_d = Variant::Date(*previous);
}

// The ex-dividend date of the period settlement falls in: that many business days before
// the coupon's payment date, which is the next coupon date moved to the following business day.
void Set_ex_dividend_date(const Method_entry& cashflow, const Market& market,
                          const std::vector<const Holiday_calendar*>& calendars, std::vector<Variant>& args) {
    Variant& xd_date = Argument(cashflow, args, "xd_date");
    if (!xd_date.Is_missing()) return;
    const auto coupon_date = Next_coupon_date(cashflow, args);
    if (!coupon_date) return;
    int32_t day = *coupon_date;
    while (!Is_business_day(calendars, day)) ++day;
    for (int business_days = 0; business_days < market.ex_dividend_business_days;)
        if (Is_business_day(calendars, --day)) ++business_days;
    xd_date = Variant::Date(day);
}

}  // namespace

std::vector<std::string_view> Calendar_names() {
    std::vector<std::string_view> names;
    for (const Calendar_meaning& calendar : Calendar_meanings()) names.push_back(calendar.name);
    return names;
}

std::vector<std::string_view> Market_names() {
    std::vector<std::string_view> names;
    for (const Market& market : Markets()) names.push_back(market.name);
    return names;
}

std::vector<const Holiday_calendar*> Calendars_named(std::string_view names) {
    std::vector<const Holiday_calendar*> calendars;
    for (const std::string& name : Parted_by_commas(names)) {
        const Holiday_calendar* calendar = &Calendar_named(name);
        if (std::find(calendars.begin(), calendars.end(), calendar) == calendars.end()) calendars.push_back(calendar);
    }
    if (calendars.empty()) throw Input_error("calendar: a name is needed (fendrel codes calendar lists them)");
    return calendars;
}

std::vector<int32_t> Joined_holidays(const std::vector<const Holiday_calendar*>& calendars, int32_t first,
                                     int32_t last) {
    std::vector<int32_t> days;
    for (const Holiday_calendar* calendar : calendars) {
        const std::vector<int32_t> some = Weekday_holidays(*calendar, first, last);
        days.insert(days.end(), some.begin(), some.end());
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool Is_convention_word(std::string_view name) {
    return Same_name(name, Calendar_word) || Same_name(name, Market_word);
}

bool Takes_convention(const Method_entry& method, std::string_view word) {
    return method.name == Cashflow_method || (Same_name(word, Calendar_word) && method.name == Business_day_method);
}

void Read_convention(const Method_entry& method, std::string_view word, std::string_view value,
                     Named_conventions& conventions) {
    const bool calendar = Same_name(word, Calendar_word);
    const std::string_view name = calendar ? Calendar_word : Market_word;
    if (!Takes_convention(method, word))
        throw Input_error(std::string(name) + " goes with Cashflow" + (calendar ? " and KXBusiness_day" : "") +
                          ", not with " + std::string(method.name));
    if (calendar ? !conventions.calendars.empty() : conventions.market != nullptr)
        throw Input_error(std::string(name) + " given twice");
    if (calendar)
        conventions.calendars = Calendars_named(value);
    else
        conventions.market = &Market_named(One_market_name(value));
}

void Apply_conventions(const Method_entry& method, const Named_conventions& conventions, std::vector<Variant>& args) {
    if (conventions.empty()) return;
    if (conventions.market)
        for (const auto& [index, value] : Market_values(*conventions.market))
            if (args[index].Is_missing()) args[index] = value;
    std::vector<const Holiday_calendar*> calendars = conventions.calendars;
    if (calendars.empty()) calendars.push_back(Find_calendar(conventions.market->calendar));
    Variant& weekend = Argument(method, args, "sat_sun");
    if (weekend.Is_missing()) weekend = Variant::I2(0);
    if (const auto days = Days_reached(method, args))
        Add_holidays(Argument(method, args, "v_hol"), Joined_holidays(calendars, days->first, days->second));
    if (!conventions.market) return;
    Set_month_end_reference_dates(method, args);
    if (conventions.market->ex_dividend_business_days > 0)
        Set_ex_dividend_date(method, *conventions.market, calendars, args);
}

}  // namespace fendrel
