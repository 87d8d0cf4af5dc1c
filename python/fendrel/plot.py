"""Plots of a bond with matplotlib: its cash flows, and its price against its yield. Each
returns the figure; given output, it writes the figure to that file and closes it."""

from .analytics import cashflows as _cashflows, key_figures

_TANGENT_FIGURES = ("yield_annual", "clean_price", "price_change_per_point_annual")


def cashflows(settlement, maturity, output=None, **kw):
    """A bar chart of the redemption and the interest paid on each payment date, stacked.
    kw: the other arguments of Cashflow, by name."""
    flows = _cashflows(settlement, maturity, **kw)
    payments = flows[flows["kind"] == "payment"]
    dates = list(payments["date"])
    width = 0.6 * (dates[-1] - dates[0]).days / max(len(dates) - 1, 1) if dates else 1
    figure, axes = _figure()
    axes.bar(dates, payments["redemption"], width, label="redemption")
    axes.bar(dates, payments["interest"], width, bottom=payments["redemption"], label="interest")
    axes.set(xlabel="payment date", ylabel="amount", title=f"Cash flows from {settlement} to {maturity}")
    axes.legend()
    figure.autofmt_xdate()
    return _finish(figure, output)


def price_yield(settlement, maturity, price, price_type="clean", output=None, span=3.0, points=61, **kw):
    """The clean price against the annually compounded yield, span percentage points either
    side of the bond's yield at the price, with the duration's tangent there.
    kw: the other arguments of Cashflow, by name; the curve is per 100 nominal, as the price
    is, whatever face_val."""
    kw.pop("face_val", None)
    at_price = key_figures(settlement, maturity, price, price_type, _TANGENT_FIGURES, **kw)
    bond_yield, clean_price, change_per_point = (at_price[label] for label in _TANGENT_FIGURES)
    yields = [bond_yield - span + 2 * span * i / (points - 1) for i in range(points)]
    prices = [key_figures(settlement, maturity, y, "yield", ("clean_price",), **kw)["clean_price"] for y in yields]
    tangent = [clean_price - change_per_point * (y - bond_yield) for y in yields]
    figure, axes = _figure()
    axes.plot(yields, prices, label="clean price")
    axes.plot(yields, tangent, "--", label="duration tangent")
    axes.plot([bond_yield], [clean_price], "o", label=f"{price} ({price_type})")
    axes.set(xlabel="yield, annual compounding (%)", ylabel="clean price", title=f"Price and yield to {maturity}")
    axes.legend()
    return _finish(figure, output)


def _figure():
    from matplotlib import pyplot

    return pyplot.subplots()


def _finish(figure, output):
    if output is not None:
        from matplotlib import pyplot

        figure.savefig(output)
        pyplot.close(figure)
    return figure
