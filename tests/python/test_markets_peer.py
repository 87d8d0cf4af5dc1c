"""Bonds valued with market=NAME against QuantLib's FixedRateBond built with that market's
conventions and calendar: seeded bonds of every market, their payment dates after
settlement, coupon amounts, accrued interest, yield from a clean price and modified
duration.

Where the engine's arithmetic differs from QuantLib's by design, the peer's figure is
worked out by the engine's rule instead:

| difference                                     | markets       | here                                   |
|------------------------------------------------|---------------|----------------------------------------|
| "same" day rule keeps at most day 27 in        | all but       | maturity days drawn below the cap of   |
| February and 30 in 30-day months, and rolls on | treasury      | every month the coupons fall in        |
| from the capped date                           | month ends    |                                        |
| act/act accrued interest: days over the period | act/act       | the days from the unmoved previous     |
| between the ADJUSTED previous and next coupon  |               | coupon date over the adjusted period   |
| dates                                          |               |                                        |
| act/act measures every span of the yield in    | act/act       | QuantLib discounts on Actual/365       |
| units of the current coupon period: days /     |               | (Fixed); its yield and duration are    |
| (days of that period x cpy), not in whole      |               | converted to that unit                 |
| periods as ISMA                                |               |                                        |
| act/365 counts 29 February, where the JGB's    | jgb           | Actual/365 (Fixed) for the accrued     |
| NL/365 leaves it out                           |               | interest and the discounting           |
| one payment left keeps its unadjusted date     | all           | the peer's last payment unadjusted     |
| 30/360 (US rule) spans of the yield run from   | us_corporate  | bonds where QuantLib's steps from      |
| the first payment date; QuantLib steps from    |               | payment to payment add up otherwise    |
| payment to payment, a day apart where a moved  |               | are left out of the yield check        |
| payment falls on a 30th or 31st between        |               |                                        |
| year fractions in single precision (30E/360,   | eurobond, jgb,| some 6e-8 relative: within the         |
| 30/360, act/365)                               | us_corporate  | tolerances of the double-precision     |
|                                                |               | codes                                  |

Settlement falls on a business day of the market's calendar, as trades settle: between a
coupon date on a holiday and its payment the engine has the coupon paid, QuantLib not yet.
"""

import calendar
import datetime as dt
import functools
import random
from dataclasses import dataclass

import pytest
import QuantLib as ql

import fendrel

# Coupons below 1 % are meant as they are.
pytestmark = pytest.mark.filterwarnings("ignore::fendrel.HintWarning")

BONDS_PER_MARKET = 200
FIRST_SETTLEMENT, LAST_SETTLEMENT = dt.date(1995, 1, 1), dt.date(2045, 12, 31)
TOLERANCE = 1e-6
PRICE_TOLERANCE = 0.00001  # the solver stops once the price is within it

ACT_ACT = ql.ActualActual(ql.ActualActual.ISMA)
ACT_365 = ql.Actual365Fixed()


@dataclass(frozen=True)
class Convention:
    """A market's bonds in QuantLib's terms."""
    cpy: int
    calendar: ql.Calendar
    day_counter: ql.DayCounter  # accrued interest and discounting
    coupon_day_counter: ql.DayCounter = None  # the coupons', when not the day counter
    ex_coupon_days: int = 0  # business days before the payment date
    month_end: bool = False  # a maturity on a month end keeps coupon dates on month ends

    @property
    def yield_figures(self):
        compounding = "annual" if self.cpy == 1 else "semiannual"
        return f"yield_{compounding}", f"modified_duration_{compounding}"


US_GOVT = ql.UnitedStates(ql.UnitedStates.GovernmentBond)
MARKETS = {
    "treasury": Convention(2, US_GOVT, ACT_ACT, month_end=True),
    "bund": Convention(1, ql.TARGET(), ACT_ACT),
    "oat": Convention(1, ql.TARGET(), ACT_ACT),
    "btp": Convention(2, ql.TARGET(), ACT_ACT),
    "gilt": Convention(2, ql.UnitedKingdom(ql.UnitedKingdom.Settlement), ACT_ACT, ex_coupon_days=7),
    # The JGB's NL/365 is Actual365Fixed(NoLeap); the engine's act/365 counts 29 February. Its
    # coupons are each half the annual rate, as actual/actual pays a full period.
    "jgb": Convention(2, ql.Japan(), ACT_365, coupon_day_counter=ACT_ACT),
    "eurobond": Convention(1, ql.TARGET(), ql.Thirty360(ql.Thirty360.European)),
    "us_corporate": Convention(2, US_GOVT, ql.Thirty360(ql.Thirty360.BondBasis)),
}


def to_ql(date):
    return ql.Date(date.day, date.month, date.year)


def to_py(date):
    return dt.date(date.year(), date.month(), date.dayOfMonth())


@dataclass(frozen=True)
class Bond:
    market: str
    settlement: dt.date
    maturity: dt.date
    coupon: float  # percent
    yield_: float  # percent, compounded as the market's coupons

    def __str__(self):
        return f"{self.market} settlement {self.settlement} maturity {self.maturity} coupon {self.coupon}"


def generated(market):
    c = MARKETS[market]
    rng = random.Random(market)
    for _ in range(BONDS_PER_MARKET):
        drawn = FIRST_SETTLEMENT + dt.timedelta(rng.randrange((LAST_SETTLEMENT - FIRST_SETTLEMENT).days))
        settlement = to_py(c.calendar.adjust(to_ql(drawn)))
        end = settlement + dt.timedelta(rng.randrange(90, 30 * 365))
        # The maturity day stays below the cap of every month the coupons fall in (see the
        # table); a quarter of the bonds of a month-end market mature on a month end.
        months = {(end.month - 1 + k * 12 // c.cpy) % 12 + 1 for k in range(c.cpy)}
        cap = min(27 if month == 2 else calendar.monthrange(2001, month)[1] for month in months)
        last_day = calendar.monthrange(end.year, end.month)[1]
        day = last_day if c.month_end and rng.random() < 0.25 else min(end.day, cap)
        yield Bond(market, settlement, end.replace(day=day), rng.randrange(81) / 8, rng.uniform(0.5, 12))


@dataclass(frozen=True)
class Peer:
    bond: ql.FixedRateBond
    coupon: ql.FixedRateCoupon  # the one whose period holds settlement


def peer(bond):
    c = MARKETS[bond.market]
    settlement, maturity = to_ql(bond.settlement), to_ql(bond.maturity)
    month_end = c.month_end and maturity == ql.Date.endOfMonth(maturity)
    schedule = ql.Schedule(settlement - ql.Period(2, ql.Years), maturity, ql.Period(12 // c.cpy, ql.Months),
                           c.calendar, ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, month_end)
    one_payment_left = schedule.dates()[-2] <= settlement
    ex_coupon_period = (ql.Period(c.ex_coupon_days, ql.Days), c.calendar) if c.ex_coupon_days else ()
    q = ql.FixedRateBond(0, 100.0, schedule, [bond.coupon / 100], c.coupon_day_counter or c.day_counter,
                         ql.Unadjusted if one_payment_left else ql.Following, 100.0, ql.Date(), c.calendar,
                         *ex_coupon_period)
    coupons = [ql.as_fixed_rate_coupon(flow) for flow in q.cashflows()]
    return Peer(q, next(coupon for coupon in coupons
                        if coupon and coupon.accrualStartDate() <= settlement < coupon.accrualEndDate()))


def ex_coupon(coupon, settlement):
    return coupon.exCouponDate() != ql.Date() and coupon.exCouponDate() <= settlement


def payments(p, settlement):
    """The peer's amounts after settlement by payment date; a coupon traded ex is the seller's."""
    paid = {}
    for flow in p.bond.cashflows():
        if flow.date() > settlement:
            coupon = ql.as_fixed_rate_coupon(flow)
            amount = 0.0 if coupon and ex_coupon(coupon, settlement) else flow.amount()
            paid[to_py(flow.date())] = paid.get(to_py(flow.date()), 0.0) + amount
    return paid


def accrued(bond, p):
    """QuantLib's accrued interest, or the engine's where it differs by design (see the table)."""
    c = MARKETS[bond.market]
    settlement = to_ql(bond.settlement)
    start, end = p.coupon.accrualStartDate(), p.coupon.accrualEndDate()
    since = end if ex_coupon(p.coupon, settlement) else start
    if c.day_counter == ACT_ACT and (c.calendar.adjust(start) != start or c.calendar.adjust(end) != end):
        period = c.calendar.adjust(end) - c.calendar.adjust(start)
        return bond.coupon / c.cpy * (settlement - since) / period
    if c.coupon_day_counter:  # the coupons accrue otherwise than the accrued interest
        return bond.coupon * c.day_counter.yearFraction(since, settlement)
    return p.bond.accruedAmount(settlement)


def discounting(bond, p, paid):
    """The peer's payments as plain amounts on their dates, the day counter, its compounding
    and the years of the day counter per year of the engine."""
    c = MARKETS[bond.market]
    leg = [ql.SimpleCashFlow(amount, to_ql(date)) for date, amount in paid.items()]
    frequency = ql.Annual if c.cpy == 1 else ql.Semiannual
    if c.day_counter != ACT_ACT:
        return leg, c.day_counter, frequency, 1.0
    return leg, ACT_365, frequency, (p.coupon.accrualEndDate() - p.coupon.accrualStartDate()) * c.cpy / 365


def spans_differ(leg, day_counter):
    """Whether QuantLib's steps from payment to payment add up to other spans than the
    engine's, which it measures from the first payment date: under 30/360 (US rule) a
    payment moved onto a 30th or 31st between makes a day's difference."""
    first = leg[0].date()
    steps = [day_counter.dayCount(start.date(), end.date()) for start, end in zip(leg, leg[1:])]
    spans = [day_counter.dayCount(first, flow.date()) for flow in leg[1:]]
    return any(sum(steps[:k + 1]) != span for k, span in enumerate(spans))


@dataclass(frozen=True)
class Valued:
    bond: Bond
    flows: object  # the engine's cash flows, a DataFrame
    figures: dict  # the engine's yield and modified duration at the clean price
    payments: dict  # the peer's amounts after settlement by payment date
    accrued: float
    clean: float  # the peer's clean price at the bond's yield
    yield_: float  # the peer's at that price, in the engine's units
    modified_duration: float
    spans_differ: bool


def valued(bond):
    c = MARKETS[bond.market]
    settlement = to_ql(bond.settlement)
    p = peer(bond)
    paid = payments(p, settlement)
    accrued_interest = accrued(bond, p)
    leg, day_counter, frequency, unit = discounting(bond, p, paid)

    def rate(percent):  # a yield of the engine as a rate of the day counter, compounded
        return ql.InterestRate(((1 + percent / 100 / frequency) ** (1 / unit) - 1) * frequency, day_counter,
                               ql.Compounded, frequency)

    clean = ql.CashFlows.npv(leg, rate(bond.yield_), False, settlement, settlement) - accrued_interest
    peer_rate = ql.CashFlows.yieldRate(leg, clean + accrued_interest, day_counter, ql.Compounded, frequency, False,
                                       settlement, settlement, 1e-12, 100, 0.05)
    macaulay = ql.CashFlows.duration(leg, ql.InterestRate(peer_rate, day_counter, ql.Compounded, frequency),
                                     ql.Duration.Macaulay, False, settlement) / unit
    engine_rate = (1 + peer_rate / frequency) ** unit - 1
    arguments = dict(market=bond.market, fst_rate=bond.coupon)
    return Valued(bond, fendrel.cashflows(bond.settlement, bond.maturity, **arguments),
                  fendrel.key_figures(bond.settlement, bond.maturity, clean, "clean", c.yield_figures, **arguments),
                  paid, accrued_interest, clean, engine_rate * frequency * 100, macaulay / (1 + engine_rate),
                  spans_differ(leg, day_counter))


@functools.cache
def market_bonds(market):
    return [valued(bond) for bond in generated(market)]


def check(market, wrong_of):
    wrong = [f"{v.bond}: {text}" for v in market_bonds(market) if (text := wrong_of(v))]
    assert not wrong, f"{len(wrong)} of {BONDS_PER_MARKET} bonds:\n" + "\n".join(wrong[:10])


@pytest.mark.parametrize("market", MARKETS)
def test_payment_dates(market):
    def wrong_of(v):
        dates = [date.date() for date in v.flows["date"].iloc[1:]]
        return dates != list(v.payments) and f"dates on one side only: {sorted(set(dates) ^ set(v.payments))}"
    check(market, wrong_of)


@pytest.mark.parametrize("market", MARKETS)
def test_payment_amounts(market):
    def wrong_of(v):
        rows = v.flows.iloc[1:]
        engine = dict(zip((date.date() for date in rows["date"]), rows["redemption"] + rows["interest"]))
        differ = {date: (engine.get(date), v.payments.get(date)) for date in sorted(engine.keys() | v.payments.keys())
                  if engine.get(date) != pytest.approx(v.payments.get(date), rel=TOLERANCE)}
        return differ and f"engine vs peer by date: {differ}"
    check(market, wrong_of)


@pytest.mark.parametrize("market", MARKETS)
def test_accrued_interest(market):
    def wrong_of(v):
        engine = -v.flows["interest"].iloc[0]
        return engine != pytest.approx(v.accrued, rel=TOLERANCE, abs=TOLERANCE) and f"{engine} vs {v.accrued}"
    check(market, wrong_of)


@pytest.mark.parametrize("market", MARKETS)
def test_yield_and_modified_duration(market):
    yield_label, duration_label = MARKETS[market].yield_figures

    def wrong_of(v):
        engine_yield, engine_duration = v.figures[yield_label], v.figures[duration_label]
        per_point = v.modified_duration * (v.clean + v.accrued) / 100
        yield_fits = abs(engine_yield - v.yield_) <= TOLERANCE + PRICE_TOLERANCE / per_point
        duration_fits = engine_duration == pytest.approx(v.modified_duration, rel=TOLERANCE)
        return (not v.spans_differ and not (yield_fits and duration_fits)
                and f"clean {v.clean}: yield {engine_yield} vs {v.yield_}, "
                    f"modified duration {engine_duration} vs {v.modified_duration}")
    check(market, wrong_of)
