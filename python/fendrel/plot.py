"""Plots of a bond with matplotlib: its cash flows, and its price against its yield, titled
with the bond's coupon, maturity and nominal. Each draws on ax, a matplotlib Axes, or on a
figure of its own, and returns the figure; given output, it writes the figure to that file,
and closes it if it is its own."""

import datetime as dt
import numbers

from ._values import I2, I4, R4, R8
from .analytics import cashflows as _cashflows, key_figures

_TANGENT_FIGURES = ("yield_annual", "clean_price", "price_change_per_point_annual")
# Cashflow's nominal and coupon rate when left out.
DEFAULT_NOMINAL = 100
DEFAULT_COUPON = 0


def cashflows(settlement, maturity, output=None, ax=None, **kw):
    """A bar chart of the redemption and the interest paid on each payment date, stacked,
    in amounts for the bond's nominal (face_val).
    kw: the other arguments of Cashflow, by name."""
    flows = _cashflows(settlement, maturity, **kw)
    payments = flows[flows["kind"] == "payment"]
    dates = list(payments["date"])
    width = 0.6 * (dates[-1] - dates[0]).days / max(len(dates) - 1, 1) if dates else 1
    figure, axes = _figure_and_axes(ax)
    axes.bar(dates, payments["redemption"], width, label="redemption")
    axes.bar(dates, payments["interest"], width, bottom=payments["redemption"], label="interest")
    nominal = _number_text(kw.get("face_val", DEFAULT_NOMINAL))
    axes.set(xlabel="payment date", ylabel=f"amount for {nominal} nominal",
             title=f"Cash flows from {_date_text(settlement)}\n{_bond_text(maturity, kw)}")
    axes.legend()
    # Slanted as figure.autofmt_xdate slants them, without touching the figure's other axes.
    for label in axes.get_xticklabels():
        label.set(rotation=30, horizontalalignment="right")
    return _finish(figure, output, own_figure=ax is None)


def price_yield(settlement, maturity, price, price_type="clean", output=None, span=3.0, points=61, ax=None,
                **kw):
    """The clean price against the annually compounded yield, span percentage points either
    side of the bond's yield at the price, with the duration's tangent there.
    kw: the other arguments of Cashflow, by name; the curve is per 100 nominal, as the price
    is, whatever face_val, which the title shows."""
    title = f"Price and yield on {_date_text(settlement)}\n{_bond_text(maturity, kw)}"
    kw.pop("face_val", None)
    at_price = key_figures(settlement, maturity, price, price_type, _TANGENT_FIGURES, **kw)
    bond_yield, clean_price, change_per_point = (at_price[label] for label in _TANGENT_FIGURES)
    yields = [bond_yield - span + 2 * span * i / (points - 1) for i in range(points)]
    prices = [key_figures(settlement, maturity, y, "yield", ("clean_price",), **kw)["clean_price"] for y in yields]
    tangent = [clean_price - change_per_point * (y - bond_yield) for y in yields]
    figure, axes = _figure_and_axes(ax)
    axes.plot(yields, prices, label="clean price")
    axes.plot(yields, tangent, "--", label="duration tangent")
    axes.plot([bond_yield], [clean_price], "o", label=f"{price} ({price_type})")
    axes.set(xlabel="yield, annual compounding (%)", ylabel=f"clean price per {DEFAULT_NOMINAL} nominal",
             title=title)
    axes.legend()
    return _finish(figure, output, own_figure=ax is None)


def _bond_text(maturity, kw):
    """The bond as a title names it: "5% coupon, maturity 2005-06-15, 100 nominal"."""
    rate = kw.get("fst_rate", DEFAULT_COUPON)
    coupon = f"{_number_text(rate)}% coupon" if _is_number(rate) else "coupons by a rate table"
    return f"{coupon}, maturity {_date_text(maturity)}, {_number_text(kw.get('face_val', DEFAULT_NOMINAL))} nominal"


def _date_text(value):
    """A date as YYYY-MM-DD, a datetime or pandas Timestamp too (the engine takes the day)."""
    return value.strftime("%Y-%m-%d") if isinstance(value, dt.date) else str(value)


def _number_text(value):
    """A number as people write it: 5, 5.25, 1,000,000."""
    value = _unwrapped(value)
    return f"{value:,.10g}" if _is_number(value) else str(value)


def _is_number(value):
    value = _unwrapped(value)
    return isinstance(value, numbers.Real) and not isinstance(value, bool)


def _unwrapped(value):
    """The number inside a value of one kind exactly (fendrel.R8(5) is 5)."""
    return value.value if isinstance(value, (I2, I4, R4, R8)) else value


def _figure_and_axes(ax):
    if ax is not None:
        return ax.figure, ax
    from matplotlib import pyplot

    return pyplot.subplots(layout="constrained")  # room for the title and the slanted dates


def _finish(figure, output, own_figure):
    if output is not None:
        figure.savefig(output)
        if own_figure:  # a figure the caller drew on stays theirs to close
            from matplotlib import pyplot

            pyplot.close(figure)
    return figure
