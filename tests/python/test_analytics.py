"""The pure-Python layer: the documentation's example bond as a DataFrame and by its key
figures, codes by their labels, holdings priced per 100 nominal as the command prices them,
a portfolio valued in one call agreeing with single calls, and plots written to files."""

import datetime as dt
import json
import math
import os
import subprocess
import sys

import pandas as pd
import pytest

import fendrel

SETTLEMENT, MATURITY = dt.date(2001, 3, 1), dt.date(2005, 6, 15)
EXAMPLE_BOND = {"btype": 1, "fst_rate": 5, "cpy": 2}
# The key figures of the example bond at a clean price of 98.5.
EXAMPLE_FIGURES = {
    "yield_annual": 5.467033825011028,
    "yield_semiannual": 5.394288177167431,
    "macaulay_duration": 3.8700072235709473,
    "modified_duration_annual": 3.6693998923799813,
    "convexity_annual": 17.872110948811216,
}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COMMAND = os.environ["FENDREL_COMMAND"]
# A holding of 1,000,000 nominal of a bond quoted at 108 (the command line's words for it below).
HOLDING_BOND = {"settlement": dt.date(2026, 12, 16), "maturity": dt.date(2036, 12, 16), "btype": "bullet",
                "fst_rate": 4, "cpy": 2}
HOLDING_WORDS = ["settlement=2026-12-16", "maturity=2036-12-16", "btype=bullet", "fst_rate=4", "cpy=2",
                 "face_val=1000000"]
HOLDING = 1_000_000
HOLDING_AMOUNTS = ("price_change_per_point_annual", "convexity_price_change_annual")
HOLDING_FIGURES = ("yield_annual", "clean_price", *HOLDING_AMOUNTS)


def test_cashflows_of_the_example_bond():
    payment_dates = [dt.date(year, month, 15) for year in range(2001, 2006) for month in (6, 12)][:-1]
    expected = pd.DataFrame(
        {
            "kind": pd.Categorical(["settlement"] + ["payment"] * 9, categories=["settlement", "payment"]),
            "date": pd.to_datetime([SETTLEMENT] + payment_dates),
            "redemption": [math.nan] + [0.0] * 8 + [100.0],
            "interest": [-1.0555555671453476] + [2.5] * 9,
        },
        index=pd.RangeIndex(1, 11, name="row"),
    )
    pd.testing.assert_frame_equal(fendrel.cashflows(SETTLEMENT, MATURITY, **EXAMPLE_BOND), expected)


def test_a_bond_with_no_payments_left_has_one_row_of_missing_cells():
    with pytest.warns(fendrel.HintWarning, match="is not before maturity"):
        flows = fendrel.cashflows(MATURITY, SETTLEMENT, **EXAMPLE_BOND)
    assert flows["date"].dtype == "datetime64[ns]" and len(flows) == 1
    assert flows.iloc[0].isna().tolist() == [False, True, True, True]


# (keywords with named codes, the same with the codes)
NAMED_CODES = [
    ({"btype": fendrel.BondType.BULLET}, {"btype": 1}),
    ({"cal_conv": fendrel.DayCount.ACT_365}, {"cal_conv": 3}),
    ({"cal_conv": fendrel.DayCount["30e/360+1"]}, {"cal_conv": 6}),
    ({"btype": 1, "b_day_adj": True, "sat_sun": fendrel.Weekend.SUNDAY,
      "bus_day_con": fendrel.BusinessDay.MODIFIED_FOLLOWING}, {"btype": 1, "b_day_adj": True, "sat_sun": 1,
                                                                "bus_day_con": 1}),
]


@pytest.mark.parametrize("named, coded", NAMED_CODES)
def test_named_codes_pass_as_their_codes(named, coded):
    bond = {"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND}
    pd.testing.assert_frame_equal(fendrel.cashflows(**{**bond, **named}), fendrel.cashflows(**{**bond, **coded}))
    by_name = fendrel.key_figures(price=98.5, price_type=fendrel.DrivingType.CLEAN,
                                  figures=[fendrel.ReturnType.YIELD_ANNUAL], **{**bond, **named})
    assert by_name == fendrel.key_figures(price=98.5, figures="yield_annual", **{**bond, **coded})


def test_accrued_interest_is_minus_the_interest_of_row_1_per_100_nominal():
    bond = {**HOLDING_BOND, "settlement": dt.date(2026, 10, 16)}
    accrued = -fendrel.cashflows(**bond).loc[1, "interest"]
    assert fendrel.key_figures(price=97.25, figures="accrued_interest", face_val=HOLDING, **bond) == {
        "accrued_interest": accrued}
    book = pd.DataFrame([{**bond, "price": 97.25, "face_val": HOLDING}])
    assert fendrel.value_portfolio(book, ["clean_price", "accrued_interest"]).loc[0, "accrued_interest"] == accrued


# (keywords, what the error says beside the engine's description)
HINTED_ERRORS = [
    ({"settlement": 20010301}, "error 6: Overflow; settlement=20010301 is a number, read as a serial day; write the "
                               "date as 2001-03-01"),
    ({"settlement": dt.date(2006, 3, 1)}, "error 9: Subscript out of range; settlement 2006-03-01 is not before "
                                          "maturity 2005-06-15: the bond has no payments left; are they swapped?"),
]


@pytest.mark.parametrize("keywords, message", HINTED_ERRORS)
def test_errors_say_what_was_meant(keywords, message):
    bond = {"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND, **keywords}
    with pytest.raises(fendrel.AutomationError) as raised:
        fendrel.key_figures(price=98.5, **bond)
    assert str(raised.value) == message
    row = fendrel.value_portfolio(pd.DataFrame([{**bond, "price": 98.5}])).iloc[0]
    assert f"error {row['error_number']}: {row['error_description']}" == message


@pytest.mark.parametrize("keywords, advice", [
    ({"cpy": 2.5}, "cpy=2.5 is no whole number of coupons a year: 1 to 23 are"),
    ({"fst_rate": 0.05}, "fst_rate=0.05 is 0.05 percent a year; rates are in percent (5.0 for a rate of 0.05)"),
])
def test_a_call_that_goes_through_warns_of_what_was_likely_meant(keywords, advice):
    bond = {"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND, **keywords}
    with pytest.warns(fendrel.HintWarning) as warned:
        fendrel.key_figures(price=98.5, figures=["yield_annual", "accrued_interest"], **bond)
    assert [str(warning.message) for warning in warned] == [advice]


def test_cashflows_refuse_a_key_ratio_request():
    with pytest.raises(TypeError, match="key_figures"):
        fendrel.cashflows(SETTLEMENT, MATURITY, drate=[[98.5, 7, False, 0]], **EXAMPLE_BOND)


# (price, price type, figures, keywords, the figures by label)
KEY_FIGURES = [
    (98.5, "clean", fendrel.DEFAULT_FIGURES, {}, EXAMPLE_FIGURES),
    (98.5, "clean_price", ("clean_price", 8), {}, {"clean_price": 98.5, "dirty_price": 99.55555556714535}),
    (98.5, "clean", ("discount_margin", "yield_annual"), {"btype": 5, "margin_rates": (4, 4.5)},
     {"discount_margin": 0.8505585291549441, "yield_annual": 5.467033825011028}),
    (98.5, "clean", ("discount_margin",), {"btype": "Margin_Bullet", "margin_rates": (4, 4.5)},
     {"discount_margin": 0.8505585291549441}),
    (5, "yield", (), {"horizon_date": dt.date(2003, 1, 1)}, {"horizon_value": 10.399087755069544}),
]


@pytest.mark.parametrize("price, price_type, figures, keywords, expected", KEY_FIGURES)
def test_key_figures_by_label(price, price_type, figures, keywords, expected):
    bond = {**EXAMPLE_BOND, **keywords}
    assert fendrel.key_figures(SETTLEMENT, MATURITY, price, price_type, figures, **bond) == expected


# (keywords, the exception, part of its message)
BAD_REQUESTS = [
    ({"figures": ("yield",)}, ValueError, "no key figure is labelled 'yield'"),
    ({"price_type": "par"}, ValueError, "no price type is named 'par': yield, clean, dirty or"),
    ({"price_type": "macaulay_duration"}, ValueError, "no price type is named 'macaulay_duration'"),
    ({"btype": 5}, ValueError, "margin_rates go with btype=5"),
    ({"margin_rates": (4, 4.5)}, ValueError, "margin_rates go with btype=5"),
    ({"btype": "bulet"}, ValueError, r"btype: bad literal 'bulet': not a number, nor a label of btype "
                                     r"\(annual_table, bullet, .*\); did you mean bullet"),
    ({"face_val": "1000000"}, ValueError, r"face_val: a number, with a price \(the price is per 100 nominal\)"),
    ({"face_val": True}, ValueError, "face_val: a number"),
]


@pytest.mark.parametrize("keywords, error, message", BAD_REQUESTS)
def test_key_figures_refuse_a_request_they_cannot_label(keywords, error, message):
    with pytest.raises(error, match=message):
        fendrel.key_figures(SETTLEMENT, MATURITY, 98.5, **{**EXAMPLE_BOND, **keywords})


# (keywords with a code's label, the same with the code as the engine takes it)
LABELLED_CODES = [
    ({"btype": "bullet"}, {"btype": 1}),
    ({"cal_conv": "ACT/365"}, {"cal_conv": 3}),
    # A maturity at a month's end, where "eom" moves the coupon dates and any other word does not.
    ({"maturity": dt.date(2005, 2, 28), "eom_con": "EOM"}, {"maturity": dt.date(2005, 2, 28), "eom_con": "eom"}),
]


@pytest.mark.parametrize("labelled, coded", LABELLED_CODES)
def test_codes_by_their_labels(labelled, coded):
    bond = {"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND}
    pd.testing.assert_frame_equal(fendrel.cashflows(**{**bond, **labelled}), fendrel.cashflows(**{**bond, **coded}))


# A price per 100 nominal whatever face_val: (price, price type) of a clean price and of a yield.
@pytest.mark.parametrize("price, price_type", [(108, "clean"), (3, "yield")])
def test_a_holding_is_priced_per_100_nominal(price, price_type):
    per_100 = fendrel.key_figures(price=price, price_type=price_type, figures=HOLDING_FIGURES, **HOLDING_BOND)
    held = fendrel.key_figures(price=price, price_type=price_type, figures=HOLDING_FIGURES, face_val=HOLDING,
                               **HOLDING_BOND)
    amounts = {label: float(per_100[label]) * HOLDING * 0.01 for label in HOLDING_AMOUNTS}
    assert held == {**per_100, **amounts}
    assert fendrel.key_figures(price=price, price_type=price_type, figures=HOLDING_FIGURES,
                               face_val=fendrel.R8(HOLDING), **HOLDING_BOND) == held
    book = pd.DataFrame([{**HOLDING_BOND, "price": price, "price_type": price_type, "face_val": HOLDING}])
    assert fendrel.value_portfolio(book, HOLDING_FIGURES).loc[0, list(HOLDING_FIGURES)].to_dict() == held


def test_a_face_val_that_is_no_number_fails_its_row_only():
    book = pd.DataFrame([{**HOLDING_BOND, "price": 108, "face_val": "1000000"}, {**HOLDING_BOND, "price": 108}])
    valued = fendrel.value_portfolio(book)
    assert valued.loc[0, "error_description"] == "face_val: a number, with a price (the price is per 100 nominal)"
    assert pd.isna(valued.loc[1, "error_number"]) and valued.loc[1, "error_description"] == ""


# (the command's words for the price, key_figures' keywords for the same)
COMMAND_PRICES = [
    (["price=108"], {"price": 108}),
    (["price=3", "price_type=yield", "figures=" + ",".join(HOLDING_FIGURES)],
     {"price": 3, "price_type": "yield", "figures": HOLDING_FIGURES}),
]


@pytest.mark.parametrize("words, keywords", COMMAND_PRICES)
def test_key_figures_of_a_holding_agree_with_the_command(words, keywords):
    command = subprocess.run([COMMAND, "value", *HOLDING_WORDS, *words, "--json"], capture_output=True, text=True,
                             check=True)
    expected = fendrel.key_figures(face_val=HOLDING, **HOLDING_BOND, **keywords)
    assert json.loads(command.stdout)["figures"] == expected


def test_columns_of_pandas_own_dtypes_pass_as_their_values():
    plain = pd.DataFrame({"settlement": [dt.date(2001, 3, 1)] * 3, "maturity": dt.date(2005, 6, 15), "btype": 1,
                          "fst_rate": [5.0, 5.5, 6.0], "cpy": [2, None, 4], "b_day_adj": [True, None, False],
                          "price": [98.5, None, 101.25]})
    typed = plain.assign(settlement=pd.to_datetime(plain["settlement"]).dt.tz_localize("Europe/Berlin"),
                         btype=plain["btype"].astype("category"), fst_rate=plain["fst_rate"].astype("float32"),
                         cpy=plain["cpy"].astype("Int64"), b_day_adj=plain["b_day_adj"].astype("boolean"),
                         price=plain["price"].astype("Float64"))
    valued = fendrel.value_portfolio(typed)
    pd.testing.assert_frame_equal(valued, fendrel.value_portfolio(plain))
    assert valued["error_description"].tolist() == ["", "no price and no drate: give one of them", ""]
    from fendrel import _book
    assert _book.write_book(typed[["cpy", "b_day_adj"]]) == "cpy,b_day_adj\n2,true\n,\n4,false\n"


def test_a_frame_of_no_rows_gets_no_answers_in_the_same_dtypes():
    book = pd.DataFrame([{"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND, "price": 98.5}])
    valued = fendrel.value_portfolio(book)
    assert valued["error_description"].tolist() == [""]
    pd.testing.assert_series_equal(fendrel.value_portfolio(book.iloc[:0]).dtypes, valued.dtypes)


def test_portfolio_agrees_with_single_calls():
    positions = pd.DataFrame(
        [
            {"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND, "price": 98.5},
            {"settlement": dt.datetime(2003, 2, 10), "maturity": dt.date(2010, 2, 10), "btype": 1, "fst_rate": 7.5,
             "cpy": 1, "price": 101.25, "price_type": "dirty"},
            {"settlement": SETTLEMENT, "maturity": MATURITY, "btype": 5, "fst_rate": 5, "cpy": 2, "price": 98.5,
             "margin_rates": (4, 4.5)},
            {"settlement": SETTLEMENT, "maturity": MATURITY, **EXAMPLE_BOND, "sp": 3, "price": 98.5},
            {"settlement": SETTLEMENT, "maturity": MATURITY, "btype": 3, "fst_rate": 6, "price": 5.5,
             "price_type": "yield"},
            {**HOLDING_BOND, "face_val": HOLDING, "price": 108},
        ],
        index=["bullet", "annual", "margin", "bad grid", "annuity", "holding"],
    )
    valued = fendrel.value_portfolio(positions)
    for name, position in positions.iterrows():
        bond = position.dropna().to_dict()
        row = valued.loc[name]
        try:
            figures = fendrel.key_figures(figures=fendrel.DEFAULT_FIGURES, **bond)
        except fendrel.AutomationError as error:
            assert (row["error_number"], row["error_description"]) == (error.number, error.description), name
            continue
        assert row[list(figures)].to_dict() == figures, name
        assert pd.isna(row["error_number"]), name


def test_plots_are_written_to_files(tmp_path):
    flows, curve = tmp_path / "flows.png", tmp_path / "price_yield.svg"
    fendrel.plot.cashflows(SETTLEMENT, MATURITY, output=flows, **EXAMPLE_BOND)
    fendrel.plot.price_yield(SETTLEMENT, MATURITY, 98.5, output=curve, **EXAMPLE_BOND)
    assert flows.read_bytes().startswith(PNG_SIGNATURE)
    assert b"<svg" in curve.read_bytes()


def test_plot_from_the_shell(tmp_path):
    image = tmp_path / "curve.png"
    subprocess.run([sys.executable, "-m", "fendrel", "plot", "price-yield", "settlement=2001-03-01",
                    "maturity=2005-06-15", "btype=1", "fst_rate=5", "cpy=2", "price=98.5", "price_type=clean",
                    "-o", str(image)], check=True)
    assert image.read_bytes().startswith(PNG_SIGNATURE)


def test_plot_from_the_shell_reports_a_failed_call(tmp_path):
    image = tmp_path / "flows.png"
    failed = subprocess.run([sys.executable, "-m", "fendrel", "plot", "cashflows", "settlement=2001-03-01",
                             "maturity=2005-06-15", "btype=1", "cpy=2", "sp=3", "-o", str(image)],
                            capture_output=True, text=True)
    assert (failed.returncode, failed.stderr.split(":")[0], image.exists()) == (1, "error 5", False)
