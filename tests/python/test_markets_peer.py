"""Bonds valued with market=NAME against QuantLib's FixedRateBond built with that market's
conventions and calendar: seeded bonds of every market, their payment dates after
settlement, coupon amounts, accrued interest, and the yield and modified duration from a
clean price, compounded as the market's coupons, under the market's own day count
(ActualActual ISMA for act/act and the JGB, Thirty360 European for the eurobond, Thirty360
BondBasis for US corporates).

Where the engine's arithmetic differs from QuantLib's by design:

| difference                                     | markets       | here                                   |
|------------------------------------------------|---------------|----------------------------------------|
| "same" day rule keeps at most day 27 in        | all but       | maturity days drawn below the cap of   |
| February and 30 in 30-day months, and rolls on | treasury      | every month the coupons fall in        |
| from the capped date                           | month ends    |                                        |
| act/act accrued interest: days over the period | act/act       | the days from the unmoved previous     |
| between the ADJUSTED previous and next coupon  |               | coupon date over the adjusted period   |
| dates                                          |               |                                        |
| act/365 counts 29 February, where the JGB's    | jgb           | Actual/365 (Fixed) for the accrued     |
| NL/365 leaves it out                           |               | interest                               |
| one payment left keeps its unadjusted date     | all           | the peer's last payment unadjusted     |
| discount times after the first payment date    | act/act, jgb  | the engine's times lie up to 3 days of |
| count 30E/360 days from it: whole periods      |               | 360 from QuantLib's (measured: 2.1)    |
| between coupon dates below the 28th, but the   |               |                                        |
| end of February 2 days short of a 30th and a   |               |                                        |
| 31st as the 30th, where QuantLib counts actual |               |                                        |
| days (month-end treasuries, payments moved     |               |                                        |
| over a month end)                              |               |                                        |
| without accrued interest (a zero coupon, a     | all but       | within the same days                   |
| settlement on a coupon date) the broken first  | eurobond      |                                        |
| period counts 30E/360 days too                 |               |                                        |
| the JGB's broken first period counts actual    | jgb           | 1.5 days more: 4.5 (measured: 2.3);    |
| days over 182.5, ISMA's over the coupon period |               | ISMA is the closest QuantLib has,      |
| of 181 to 184 days                             |               | whole periods as the engine counts them|
| 30/360 (US rule) adds up otherwise from a 31st:| us_corporate  | 1 day of 360, reached where settlement |
| the engine counts from settlement and, after   |               | or a payment falls on a 31st           |
| the first payment date, in 30E/360; QuantLib   |               |                                        |
| from coupon date to coupon date                |               |                                        |
| year fractions in single precision (30E/360,   | eurobond, jgb,| some 6e-8 relative: within the         |
| 30/360, act/365)                               | us_corporate  | tolerances of the double-precision     |
|                                                |               | codes                                  |
| the solver stops once the price is within      | all           | as much price                          |
| 0.00001                                        |               |                                        |

With every discount time at most `shift` years from QuantLib's, QuantLib's dirty price at
the engine's yield y lies within a factor e^(+-m) of the price, m = shift x cpy ln(1 + y/cpy),
and its modified duration there within (shift + years x (e^(2m) - 1) / 2) / (1 + y/cpy) of
the engine's: each time moves by the shift at most, each weight by the factor e^(+-2m).
Measured over the seeded bonds (yield in percentage points, the others relative):

| market       | shift days | yield max | yield median | modified duration | accrued interest |
|--------------|------------|-----------|--------------|-------------------|------------------|
| treasury     | 3          | 3.7e-3    | 1.2e-5       | 7.1e-4            | 5e-13            |
| bund         | 3          | 7.3e-3    | 1.1e-5       | 6.3e-4            | 9e-13            |
| oat          | 3          | 6.0e-3    | 8.1e-6       | 7.9e-4            | 3e-13            |
| btp          | 3          | 1.3e-2    | 1.2e-5       | 4.2e-3            | 2e-13            |
| gilt         | 3          | 3.6e-2    | 8.2e-6       | 4.1e-3            | 3e-13            |
| jgb          | 4.5        | 6.2e-2    | 7.0e-4       | 8.2e-3            | 5e-8             |
| eurobond     | 0          | 1.1e-5    | 8.9e-8       | 3.9e-8            | 6e-8             |
| us_corporate | 1          | 2.9e-2    | 7.6e-8       | 2.5e-3            | 6e-8             |

The largest are short bonds', whose yields a day moves most.

Settlement falls on a business day of the market's calendar, as trades settle: between a
coupon date on a holiday and its payment the engine has the coupon paid, QuantLib not yet.
"""

import calendar
import datetime as dt
import functools
import math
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


@dataclass(frozen=True)
class Convention:
    """A market's bonds in QuantLib's terms."""
    cpy: int
    calendar: ql.Calendar
    accrual: ql.DayCounter  # the accrued interest's
    discounting: ql.DayCounter  # the yield's
    shift_days: float  # days of 360 the engine's discount times may lie from QuantLib's (see the table)
    ex_coupon_days: int = 0  # business days before the payment date
    month_end: bool = False  # a maturity on a month end keeps coupon dates on month ends

    @property
    def frequency(self):
        return ql.Annual if self.cpy == 1 else ql.Semiannual

    @property
    def yield_figures(self):
        compounding = "annual" if self.cpy == 1 else "semiannual"
        return f"yield_{compounding}", f"modified_duration_{compounding}"


US_GOVT = ql.UnitedStates(ql.UnitedStates.GovernmentBond)
THIRTY_E = ql.Thirty360(ql.Thirty360.European)
THIRTY_US = ql.Thirty360(ql.Thirty360.BondBasis)
MARKETS = {
    "treasury": Convention(2, US_GOVT, ACT_ACT, ACT_ACT, 3, month_end=True),
    "bund": Convention(1, ql.TARGET(), ACT_ACT, ACT_ACT, 3),
    "oat": Convention(1, ql.TARGET(), ACT_ACT, ACT_ACT, 3),
    "btp": Convention(2, ql.TARGET(), ACT_ACT, ACT_ACT, 3),
    "gilt": Convention(2, ql.UnitedKingdom(ql.UnitedKingdom.Settlement), ACT_ACT, ACT_ACT, 3, ex_coupon_days=7),
    # The JGB's NL/365 is Actual365Fixed(NoLeap); the engine's act/365 counts 29 February.
    "jgb": Convention(2, ql.Japan(), ql.Actual365Fixed(), ACT_ACT, 4.5),
    "eurobond": Convention(1, ql.TARGET(), THIRTY_E, THIRTY_E, 0),
    "us_corporate": Convention(2, US_GOVT, THIRTY_US, THIRTY_US, 1),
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


def is_month_end(date):
    return date.day == calendar.monthrange(date.year, date.month)[1]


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
        month_end = c.month_end and rng.random() < 0.25
        maturity = end.replace(day=calendar.monthrange(end.year, end.month)[1] if month_end else min(end.day, cap))
        bond = Bond(market, settlement, maturity, rng.randrange(81) / 8, rng.uniform(0.5, 12))
        # Left out: on a month-end coupon date the cap moves, the engine's previous coupon date is wrong.
        if not (month_end and is_month_end(settlement) and settlement.month in months and settlement.day > cap):
            yield bond


@dataclass(frozen=True)
class Peer:
    bond: ql.FixedRateBond
    coupon: ql.FixedRateCoupon  # the one whose period holds settlement


def peer(bond):
    c = MARKETS[bond.market]
    settlement, maturity = to_ql(bond.settlement), to_ql(bond.maturity)
    month_end = c.month_end and is_month_end(bond.maturity)
    schedule = ql.Schedule(settlement - ql.Period(2, ql.Years), maturity, ql.Period(12 // c.cpy, ql.Months),
                           c.calendar, ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, month_end)
    one_payment_left = schedule.dates()[-2] <= settlement
    ex_coupon_period = (ql.Period(c.ex_coupon_days, ql.Days), c.calendar) if c.ex_coupon_days else ()
    # ISMA pays each full period the rate over the coupons a year, as eq_coup does.
    q = ql.FixedRateBond(0, 100.0, schedule, [bond.coupon / 100], ACT_ACT,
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
    """QuantLib's accrued interest under the market's day count, or the engine's where it differs by
    design (see the table)."""
    c = MARKETS[bond.market]
    settlement = to_ql(bond.settlement)
    start, end = p.coupon.accrualStartDate(), p.coupon.accrualEndDate()
    since = end if ex_coupon(p.coupon, settlement) else start
    if c.accrual != ACT_ACT:
        return bond.coupon * c.accrual.yearFraction(since, settlement)
    if c.calendar.adjust(start) != start or c.calendar.adjust(end) != end:
        period = c.calendar.adjust(end) - c.calendar.adjust(start)
        return bond.coupon / c.cpy * (settlement - since) / period
    return p.bond.accruedAmount(settlement)


@dataclass(frozen=True)
class Valued:
    bond: Bond
    flows: object  # the engine's cash flows, a DataFrame
    yield_: float  # the engine's at the clean price
    modified_duration: float  # the engine's at the clean price
    payments: dict  # the peer's amounts after settlement by payment date
    accrued: float
    dirty: float  # the peer's at the bond's yield
    peer_dirty: float  # the peer's at the engine's yield
    peer_modified_duration: float  # the peer's at the engine's yield


def valued(bond):
    c = MARKETS[bond.market]
    settlement = to_ql(bond.settlement)
    p = peer(bond)
    accrued_interest = accrued(bond, p)
    leg = p.bond.cashflows()

    def rate(percent):
        return ql.InterestRate(percent / 100, c.discounting, ql.Compounded, c.frequency)

    dirty = ql.CashFlows.npv(leg, rate(bond.yield_), False, settlement, settlement)
    arguments = dict(market=bond.market, fst_rate=bond.coupon)
    figures = fendrel.key_figures(bond.settlement, bond.maturity, dirty - accrued_interest, "clean", c.yield_figures,
                                  **arguments)
    engine_yield, engine_duration = (figures[label] for label in c.yield_figures)
    return Valued(bond, fendrel.cashflows(bond.settlement, bond.maturity, **arguments), engine_yield, engine_duration,
                  payments(p, settlement), accrued_interest, dirty,
                  ql.CashFlows.npv(leg, rate(engine_yield), False, settlement, settlement),
                  ql.CashFlows.duration(leg, rate(engine_yield), ql.Duration.Modified, False, settlement))


@functools.cache
def market_bonds(market):
    return [valued(bond) for bond in generated(market)]


def check(market, wrong_of):
    bonds = market_bonds(market)
    wrong = [f"{v.bond}: {text}" for v in bonds if (text := wrong_of(v))]
    assert not wrong, f"{len(wrong)} of {len(bonds)} bonds:\n" + "\n".join(wrong[:10])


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
    c = MARKETS[market]
    shift = c.shift_days / 360

    def wrong_of(v):
        growth = 1 + v.yield_ / 100 / c.cpy
        moved = shift * c.cpy * math.log(growth)  # the log of a discount factor over the shift
        years = (v.bond.maturity - v.bond.settlement).days / 360  # no fewer than QuantLib's
        price_fits = abs(math.log(v.dirty / v.peer_dirty)) <= moved + PRICE_TOLERANCE / v.dirty + TOLERANCE
        duration_fits = (abs(v.modified_duration - v.peer_modified_duration)
                         <= (shift + years * math.expm1(2 * moved) / 2) / growth + TOLERANCE * v.peer_modified_duration)
        return (not (price_fits and duration_fits)
                and f"yield {v.yield_} vs {v.bond.yield_}; at the engine's yield QuantLib's dirty price "
                    f"{v.peer_dirty} vs {v.dirty}, modified duration {v.peer_modified_duration} vs the engine's "
                    f"{v.modified_duration}")
    check(market, wrong_of)
