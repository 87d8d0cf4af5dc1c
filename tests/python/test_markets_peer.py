"""Bonds valued with market=NAME against QuantLib's FixedRateBond built with the market's
conventions and calendar: payment dates, coupons, accrued interest, yields and modified
durations of seeded bonds."""

import calendar
import datetime as dt
import random
from dataclasses import dataclass

import pytest
import QuantLib as ql

import fendrel

# Coupons below 1 % are meant as they are.
pytestmark = pytest.mark.filterwarnings("ignore::fendrel.HintWarning")


@dataclass(frozen=True)
class Convention:
    cpy: int
    calendar: ql.Calendar
    day_counter: str
    ex_coupon_days: int = 0


US_GOVT = ql.UnitedStates(ql.UnitedStates.GovernmentBond)
MARKETS = {
    "treasury": Convention(2, US_GOVT, "act/act"),
    "bund": Convention(1, ql.TARGET(), "act/act"),
    "oat": Convention(1, ql.TARGET(), "act/act"),
    "btp": Convention(2, ql.TARGET(), "act/act"),
    "gilt": Convention(2, ql.UnitedKingdom(ql.UnitedKingdom.Settlement), "act/act", 7),
    "jgb": Convention(2, ql.Japan(), "nl/365"),
    "eurobond": Convention(1, ql.TARGET(), "30e/360"),
    "us_corporate": Convention(2, US_GOVT, "30/360"),
}
BONDS_PER_MARKET = 300


def day_counter(name, schedule):
    return {"act/act": lambda: ql.ActualActual(ql.ActualActual.ISMA, schedule),
            "nl/365": lambda: ql.Actual365Fixed(ql.Actual365Fixed.NoLeap),
            "30e/360": lambda: ql.Thirty360(ql.Thirty360.European),
            "30/360": lambda: ql.Thirty360(ql.Thirty360.BondBasis)}[name]()


def to_ql(date):
    return ql.Date(date.day, date.month, date.year)


def to_py(date):
    return dt.date(date.year(), date.month(), date.dayOfMonth())


@dataclass
class Bond:
    market: str
    settlement: dt.date
    maturity: dt.date
    coupon: float  # percent
    yield_: float  # percent, annual or semi-annual as the market compounds

    def __str__(self):
        return f"{self.market} settlement {self.settlement} maturity {self.maturity} coupon {self.coupon}"


def generated(market):
    c = MARKETS[market]
    rng = random.Random(market)
    first, last = dt.date(1995, 1, 1), dt.date(2045, 12, 31)
    for _ in range(BONDS_PER_MARKET):
        settlement = to_py(c.calendar.adjust(to_ql(first + dt.timedelta(rng.randrange((last - first).days)))))
        end = settlement + dt.timedelta(rng.randrange(90, 30 * 365))
        months = {(end.month - 1 + k * 12 // c.cpy) % 12 + 1 for k in range(c.cpy)}
        cap = min(27 if month == 2 else calendar.monthrange(2001, month)[1] for month in months)
        maturity = end.replace(day=min(end.day, cap))
        yield Bond(market, settlement, maturity, rng.randrange(81) / 8, rng.uniform(0.5, 12))


BONDS = [bond for market in MARKETS for bond in generated(market)]


def peer(bond, coupon_day_counter=None):
    c = MARKETS[bond.market]
    settlement, maturity = to_ql(bond.settlement), to_ql(bond.maturity)
    schedule = ql.Schedule(settlement - ql.Period(2, ql.Years), maturity, ql.Period(12 // c.cpy, ql.Months),
                           c.calendar, ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward,
                           bond.market == "treasury" and maturity == ql.Date.endOfMonth(maturity))
    last_period = schedule.dates()[-2] <= settlement
    ex_coupon = (ql.Period(c.ex_coupon_days, ql.Days), c.calendar, ql.Preceding) if c.ex_coupon_days else ()
    dc = day_counter(coupon_day_counter or c.day_counter, schedule)
    return ql.FixedRateBond(0, 100.0, schedule, [bond.coupon / 100], dc,
                            ql.Unadjusted if last_period else ql.Following, 100.0, ql.Date(), c.calendar, *ex_coupon), schedule


def expected_accrued(bond, q, schedule):
    c = MARKETS[bond.market]
    s = to_ql(bond.settlement)
    if bond.market == "jgb":
        for f in q.cashflows():
            cp = ql.as_fixed_rate_coupon(f)
            if cp and cp.accrualStartDate() <= s < cp.accrualEndDate():
                return bond.coupon * (s - cp.accrualStartDate()) / 365
    accrued = q.accruedAmount(s)
    if c.day_counter == "act/act":
        for f in q.cashflows():
            cp = ql.as_fixed_rate_coupon(f)
            if cp and cp.accrualStartDate() <= s < cp.accrualEndDate():
                a0, a1 = cp.accrualStartDate(), cp.accrualEndDate()
                if c.calendar.adjust(a0) != a0 or c.calendar.adjust(a1) != a1:
                    return bond.coupon / c.cpy * (s - (a0 if accrued >= 0 else a1)) / (c.calendar.adjust(a1) - c.calendar.adjust(a0))
    return accrued


@pytest.mark.parametrize("market", MARKETS)
def test_cash_flows(market):
    wrong = []
    for bond in generated(market):
        flows = fendrel.cashflows(bond.settlement, bond.maturity, market=bond.market, fst_rate=bond.coupon)
        q, schedule = peer(bond, "act/act" if market == "jgb" else None)
        settlement = to_ql(bond.settlement)
        expected = {}
        for flow in q.cashflows():
            if flow.date() > settlement:
                coupon = ql.as_fixed_rate_coupon(flow)
                ex_coupon = coupon is not None and coupon.exCouponDate() != ql.Date() and coupon.exCouponDate() <= settlement
                amount = 0.0 if ex_coupon else flow.amount()
                expected[to_py(flow.date())] = expected.get(to_py(flow.date()), 0.0) + amount
        payments = flows.iloc[1:]
        dates = [d.date() for d in payments["date"]]
        amounts = list(payments["interest"] + payments["redemption"])
        if dates != list(expected):
            wrong.append(f"{bond}: dates {dates[:3]} vs {list(expected)[:3]}")
        elif amounts != pytest.approx(list(expected.values()), abs=1e-6):
            wrong.append(f"{bond}: amounts {amounts[:3]} vs {list(expected.values())[:3]}")
        accrued, peer_accrued = -flows["interest"].iloc[0], expected_accrued(bond, q, schedule)
        if abs(accrued - peer_accrued) > 1e-6:
            wrong.append(f"{bond}: accrued {accrued} vs {peer_accrued}")
    assert not wrong, "\n".join(wrong[:20]) + f"\n{len(wrong)} in all"


DCS = {"act/act": lambda s: ql.ActualActual(ql.ActualActual.ISMA, s),
       "isma-noschedule": lambda s: ql.ActualActual(ql.ActualActual.ISMA),
       "a365": lambda s: ql.Actual365Fixed(), "nl365": lambda s: ql.Actual365Fixed(ql.Actual365Fixed.NoLeap),
       "30e/360": lambda s: ql.Thirty360(ql.Thirty360.European),
       "30/360": lambda s: ql.Thirty360(ql.Thirty360.BondBasis), "30usa": lambda s: ql.Thirty360(ql.Thirty360.USA)}


@pytest.mark.parametrize("market", MARKETS)
def test_yields(market):
    import os
    wrong = []
    c = MARKETS[market]
    freq = ql.Annual if c.cpy == 1 else ql.Semiannual
    suffix = "annual" if c.cpy == 1 else "semiannual"
    for bond in generated(market):
        q, schedule = peer(bond, "act/act" if market == "jgb" else None)
        s = to_ql(bond.settlement)
        accrued = expected_accrued(bond, q, schedule)
        dc = DCS[os.environ.get("DC_" + market.upper(), c.day_counter)](schedule)
        rate = ql.InterestRate(bond.yield_ / 100, dc, ql.Compounded, freq)
        dirty = ql.CashFlows.npv(q.cashflows(), rate, False, s, s)
        clean = dirty - accrued
        y = ql.CashFlows.yieldRate(q.cashflows(), dirty, dc, ql.Compounded, freq, False, s, s, 1e-12, 100, 0.05) * 100
        md = ql.CashFlows.duration(q.cashflows(), ql.InterestRate(y / 100, dc, ql.Compounded, freq), ql.Duration.Modified, False, s, s)
        f = fendrel.key_figures(bond.settlement, bond.maturity, clean, "clean", [f"yield_{suffix}", f"modified_duration_{suffix}"], market=market, fst_rate=bond.coupon)
        per_point = md * dirty / 100
        tol = 1e-6 + 1e-5 / per_point
        if abs(f[f"yield_{suffix}"] - y) > tol or abs(f[f"modified_duration_{suffix}"] - md) > 1e-6 * max(1, md):
            wrong.append(f"{bond}: yield {f[f'yield_{suffix}']} vs {y} (tol {tol:.2g}), md {f[f'modified_duration_{suffix}']} vs {md}")
    assert not wrong, "\n".join(wrong[:20]) + f"\n{len(wrong)} in all"
