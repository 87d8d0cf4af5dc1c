"""fendrel against QuantLib on generated bullet bonds: yields, durations and accrued interest.

The bonds are those of the C++ cross-checks and the benchmark in kind (not the same draws):
settlement 2000 to 2030, maturity 1 to 30 years later on a day up to the 27th, 1, 2 or 4
coupons a year, coupon 0.5 to 10 %, clean price 85 to 115, 30E/360, no business-day rules.
fendrel values them with fendrel.value_portfolio; QuantLib with a FixedRateBond on an
unadjusted backward schedule from maturity under 30/360 (European), its yields solved to
1e-10. Drawn at documentation build time; the seed is fixed, so the figure is the same on
every build of the same fendrel.
"""
import datetime as dt
import random

import numpy as np
import pandas as pd
import QuantLib as ql
from matplotlib import pyplot as plt

import fendrel

SEED = 19991231
BONDS = 2000
SOLVER_TOLERANCE = 0.00001  # fendrel's Newton stops once the price is within this, per 100 nominal
SINGLE_PRECISION = 2.0 ** -24  # the relative rounding of a year fraction held in single precision


def generate_bonds():
    rnd = random.Random(SEED)
    rows = []
    for _ in range(BONDS):
        year, month, day = rnd.randint(2000, 2030), rnd.randint(1, 12), rnd.randint(1, 28)
        months = month - 1 + rnd.randint(12, 360)  # from January of the settlement year
        maturity = dt.date(year + months // 12, months % 12 + 1, rnd.randint(1, 27))
        rows.append({"settlement": dt.date(year, month, day), "maturity": maturity, "btype": "bullet",
                     "cpy": rnd.choice([1, 2, 4]), "fst_rate": rnd.randint(50, 1000) / 100,
                     "price": rnd.randint(8500, 11500) / 100})
    return pd.DataFrame(rows)


FIGURES = ["yield_annual", "yield_semiannual", "macaulay_duration", "modified_duration_annual",
           "price_change_per_point_annual", "price_change_per_point_semiannual", "accrued_interest"]


def quantlib_figures(bond):
    """The same figures by QuantLib, in FIGURES' order (the two price changes left out)."""
    basis = ql.Thirty360(ql.Thirty360.European)
    settlement = ql.Date(bond.settlement.day, bond.settlement.month, bond.settlement.year)
    maturity = ql.Date(bond.maturity.day, bond.maturity.month, bond.maturity.year)
    months = 12 // bond.cpy
    start, periods = maturity, 0
    while start > settlement:  # back from maturity in whole periods to the coupon date at or before settlement
        periods += 1
        start = maturity - ql.Period(months * periods, ql.Months)
    schedule = ql.Schedule(start, maturity, ql.Period(months, ql.Months), ql.NullCalendar(), ql.Unadjusted,
                           ql.Unadjusted, ql.DateGeneration.Backward, False)
    peer = ql.FixedRateBond(0, 100.0, schedule, [bond.fst_rate / 100], basis, ql.Unadjusted, 100.0)
    annual, semiannual = (ql.BondFunctions.bondYield(peer, bond.price, basis, ql.Compounded, frequency, settlement,
                                                     1e-10, 100) for frequency in (ql.Annual, ql.Semiannual))
    rate = ql.InterestRate(annual, basis, ql.Compounded, ql.Annual)
    return (100 * annual, 100 * semiannual,
            ql.BondFunctions.duration(peer, rate, ql.Duration.Macaulay, settlement),
            ql.BondFunctions.duration(peer, rate, ql.Duration.Modified, settlement),
            peer.accruedAmount(settlement))


bonds = generate_bonds()
ours = fendrel.value_portfolio(bonds, figures=FIGURES)
assert (ours["error_description"] == "").all(), "every generated bond is valued"
theirs = pd.DataFrame([quantlib_figures(bond) for bond in bonds.itertuples()],
                      columns=["yield_annual", "yield_semiannual", "macaulay_duration", "modified_duration_annual",
                               "accrued_interest"])

yield_bp = {name: 100 * (ours[f"yield_{name}"] - theirs[f"yield_{name}"]) for name in ("annual", "semiannual")}
# A yield difference as the price difference it makes: the difference times the price change per point.
as_price = {name: yield_bp[name] / 100 * ours[f"price_change_per_point_{name}"].abs() for name in yield_bp}
duration = {"Macaulay": ours["macaulay_duration"] - theirs["macaulay_duration"],
            "modified (annual)": ours["modified_duration_annual"] - theirs["modified_duration_annual"]}
accrued = theirs["accrued_interest"] > 0
accrued_relative = ((ours["accrued_interest"] - theirs["accrued_interest"])[accrued]
                    / theirs["accrued_interest"][accrued])

figure, axes = plt.subplots(2, 2, figsize=(8.4, 6.4), layout="constrained")
(yields, prices), (durations, fractions) = axes
LABELS = {"semiannual": "semi-annual"}
colours = {"annual": "tab:blue", "semiannual": "tab:orange", "Macaulay": "tab:green", "modified (annual)": "tab:purple"}


def histogram(ax, series, limit, bins=41):
    edges = np.linspace(-limit, limit, bins + 1)
    for name, values in series.items():
        ax.hist(np.clip(values, -limit, limit), bins=edges, histtype="step", linewidth=1.4,
                color=colours.get(name, "tab:blue"),
                label=f"{LABELS.get(name, name)}, largest {np.abs(values).max():.3g}")
    ax.set_yscale("log")
    ax.set_ylabel("bonds")
    ax.ticklabel_format(axis="x", style="sci", scilimits=(-2, 2), useMathText=True)


largest_bp = max(np.abs(v).max() for v in yield_bp.values())
histogram(yields, yield_bp, 1.1 * largest_bp)
yields.set_title("Yield, fendrel − QuantLib")
yields.set_xlabel("basis points")
yields.legend(title="compounding", fontsize="small", title_fontsize="small", loc="upper left")

histogram(prices, as_price, 1.3 * SOLVER_TOLERANCE)
for side in (-1, 1):
    prices.axvline(side * SOLVER_TOLERANCE, color="tab:red", linestyle="--", linewidth=1)
prices.text(0.7, 0.5, "solver tolerance\n±0.00001", color="tab:red", transform=prices.transAxes, ha="center",
            fontsize="small")
prices.set_title("Yield difference × price change per point")
prices.set_xlabel("per 100 nominal")
prices.legend(title="compounding", fontsize="small", title_fontsize="small", loc="upper left")

histogram(durations, duration, 1.1 * max(np.abs(v).max() for v in duration.values()))
durations.set_title("Duration, fendrel − QuantLib")
durations.set_xlabel("years")
durations.legend(fontsize="small", loc="upper left")

histogram(fractions, {"accrued interest": accrued_relative}, 1.3 * SINGLE_PRECISION)
for side in (-1, 1):
    fractions.axvline(side * SINGLE_PRECISION, color="tab:red", linestyle="--", linewidth=1)
fractions.text(0.5, 0.72, "single-precision rounding ±2⁻²⁴", color="tab:red", transform=fractions.transAxes,
               ha="center", fontsize="small")
fractions.set_title("Accrued interest, relative difference")
fractions.set_xlabel("relative difference")
fractions.legend(fontsize="small", loc="upper left")

for ax in axes.flat:
    ax.set_ylim(0.7, 3 * BONDS)
figure.suptitle(f"{BONDS:,} generated bullet bonds, 30E/360, fendrel {fendrel.__version__}", fontsize="medium")
