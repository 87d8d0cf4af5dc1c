"""Calendars and markets by name in Python: the same figures as the command's value, names
as constants, and a bad name refused."""

import datetime as dt
import json
import os
import subprocess

import pandas as pd
import pytest

import fendrel

COMMAND = os.environ["FENDREL_COMMAND"]
# A bund whose last coupon, 19 April 2030, is Good Friday.
BUND = {"settlement": dt.date(2027, 1, 4), "maturity": dt.date(2030, 4, 19), "fst_rate": 2}
BUND_WORDS = ["settlement=2027-01-04", "maturity=2030-04-19", "fst_rate=2"]


def value_json(*words):
    return json.loads(subprocess.run([COMMAND, "value", *words, "--json"], check=True, capture_output=True,
                                     text=True).stdout)


def test_names_are_constants():
    assert fendrel.Calendar.TARGET == "TARGET" and fendrel.Calendar.US_GOVT == "US_GOVT"
    assert fendrel.Market.BUND == "bund" and "gilt" in list(fendrel.Market)
    assert len(fendrel.Calendar) == 11


def test_a_market_by_name_gives_the_figures_of_the_command():
    figures = fendrel.key_figures(**BUND, price=101.2, market=fendrel.Market.BUND)
    assert figures == value_json(*BUND_WORDS, "market=bund", "price=101.2")["figures"]


def test_calendars_by_name_move_payment_dates():
    bund = {**BUND, "btype": "bullet", "cpy": 1, "b_day_adj": True}
    assert fendrel.cashflows(**bund)["date"].iloc[-1] == pd.Timestamp(2030, 4, 19)
    for calendar in ("TARGET", fendrel.Calendar.TARGET, ["UK", "TARGET"]):
        assert fendrel.cashflows(**bund, calendar=calendar)["date"].iloc[-1] == pd.Timestamp(2030, 4, 23)


def test_a_frame_names_them_in_columns():
    frame = pd.DataFrame([{**BUND, "market": "bund", "price": 101.2}, {**BUND, "market": "bunds", "price": 101.2}])
    answers = fendrel.value_portfolio(frame, figures=["yield_annual"])
    assert answers["yield_annual"].iloc[0] == fendrel.key_figures(**BUND, price=101.2, market="bund",
                                                                  figures=["yield_annual"])["yield_annual"]
    assert "no market is named bunds" in answers["error_description"].iloc[1]


@pytest.mark.parametrize("keywords, said", [({"market": "bunds"}, "did you mean bund"),
                                             ({"calendar": "TARGET,LONDON"}, "no calendar is named LONDON")])
def test_a_bad_name_is_refused(keywords, said):
    with pytest.raises(ValueError, match=said):
        fendrel.key_figures(**BUND, price=101.2, **keywords)
