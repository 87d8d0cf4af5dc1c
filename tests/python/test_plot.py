"""fendrel.plot: both plots draw on the Axes given and return its figure, and their titles
name the bond by its coupon, its maturity as a date and its nominal, whatever the kind of
date given."""

import datetime as dt

import pandas as pd
import pytest
from matplotlib import pyplot

import fendrel.plot

SETTLEMENT = dt.date(2001, 3, 1)
EXAMPLE_BOND = {"btype": 1, "fst_rate": 5, "cpy": 2}
# Each plot, its title's first line and its y axis' label for a nominal.
PLOTS = {
    "cashflows": (lambda maturity, **kw: fendrel.plot.cashflows(SETTLEMENT, maturity, **kw),
                  "Cash flows from 2001-03-01", "amount for {nominal} nominal"),
    "price_yield": (lambda maturity, **kw: fendrel.plot.price_yield(SETTLEMENT, maturity, 98.5, **kw),
                    "Price and yield on 2001-03-01", "clean price per 100 nominal"),
}
# The bond's maturity and other arguments, the bond as the title's second line names it, and
# the nominal the cash flows' amounts are for.
TITLED_BONDS = [
    (dt.date(2005, 6, 15), EXAMPLE_BOND, "5% coupon, maturity 2005-06-15, 100 nominal", "100"),
    (pd.Timestamp("2005-06-15"), EXAMPLE_BOND, "5% coupon, maturity 2005-06-15, 100 nominal", "100"),
    (dt.datetime(2005, 6, 15), {**EXAMPLE_BOND, "fst_rate": 5.25}, "5.25% coupon, maturity 2005-06-15, 100 nominal",
     "100"),
    (dt.date(2005, 6, 15), {**EXAMPLE_BOND, "face_val": 1_000_000}, "5% coupon, maturity 2005-06-15, 1,000,000 nominal",
     "1,000,000"),
]


@pytest.mark.parametrize("kind", PLOTS)
@pytest.mark.parametrize("output", [None, "plot.png"])
def test_a_plot_is_drawn_on_the_axes_given(tmp_path, kind, output):
    figure, axes = pyplot.subplots()
    path = None if output is None else tmp_path / output
    draw, _, _ = PLOTS[kind]
    drawn = draw(dt.date(2005, 6, 15), ax=axes, output=path, **EXAMPLE_BOND)
    assert drawn is figure
    assert axes.get_title() and axes.get_legend() is not None
    assert pyplot.fignum_exists(figure.number)  # the caller's figure is left open
    assert path is None or path.stat().st_size > 0
    pyplot.close(figure)


@pytest.mark.parametrize("kind", PLOTS)
@pytest.mark.parametrize("maturity, bond, bond_line, nominal", TITLED_BONDS,
                         ids=["a date", "a Timestamp", "a datetime", "a nominal"])
def test_the_title_names_the_bond(kind, maturity, bond, bond_line, nominal):
    draw, first_line, y_label = PLOTS[kind]
    figure = draw(maturity, **bond)
    axes = figure.axes[0]
    assert (axes.get_title(), axes.get_ylabel()) == (f"{first_line}\n{bond_line}", y_label.format(nominal=nominal))
    pyplot.close(figure)
