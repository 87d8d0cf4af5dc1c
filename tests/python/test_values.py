"""Python values and variants, both ways, as the command line's literals map them: each
case compares the variant's JSON form (the batch's) and the Python value that comes back."""

import csv
import datetime as dt
import io

import numpy as np
import pandas as pd
import pytest

import fendrel

SAME = object()  # the variant comes back as the value that was passed


def scalar(vt, value):
    return {"vt": vt, "value": value}


def date(serial, text):
    return {"vt": "Date", "value": serial, "text": text}


def array(lbound, ubound, value):
    return {"vt": "Array", "lbound": lbound, "ubound": ubound, "value": value}


# (Python value, the variant it passes as, the Python value that variant comes back as)
BOTH_WAYS = [
    (5, scalar("I2", 5), SAME),
    (32767, scalar("I2", 32767), SAME),
    (-32768, scalar("I2", -32768), SAME),
    (32768, scalar("I4", 32768), SAME),
    (-32769, scalar("I4", -32769), SAME),
    (2147483647, scalar("I4", 2147483647), SAME),
    (-2147483648, scalar("I4", -2147483648), SAME),
    (2147483648, scalar("R8", 2147483648.0), 2147483648.0),
    (-2147483649, scalar("R8", -2147483649.0), -2147483649.0),
    (2**70, scalar("R8", 1.1805916207174113e21), float(2**70)),
    (1.5, scalar("R8", 1.5), SAME),
    (True, scalar("Bool", True), SAME),
    (False, scalar("Bool", False), SAME),
    ("eom", scalar("String", "eom"), SAME),
    ("", scalar("String", ""), SAME),
    (None, {"vt": "Null"}, SAME),
    (fendrel.Empty, {"vt": "Empty"}, SAME),
    (fendrel.Missing, scalar("Error", -2147352572), SAME),
    (dt.date(2001, 3, 1), date(36951, "2001-03-01"), SAME),
    (dt.date(1899, 12, 30), date(0, "1899-12-30"), SAME),
    (dt.date(1850, 1, 1), date(-18260, "1850-01-01"), SAME),
    (dt.date(100, 1, 1), date(-657434, "0100-01-01"), SAME),
    (dt.date(9999, 12, 31), date(2958465, "9999-12-31"), SAME),
    (dt.datetime(2001, 3, 1, 12, 0), date(36951.5, "2001-03-01T12:00:00"), SAME),
    (dt.datetime(1899, 12, 30, 6, 0), date(0.25, "1899-12-30T06:00:00"), SAME),
    (dt.datetime(1899, 12, 29, 18, 0), date(-1.75, "1899-12-29T18:00:00"), SAME),
    (dt.datetime(1850, 1, 1, 6, 0), date(-18260.25, "1850-01-01T06:00:00"), SAME),
    (dt.datetime(2001, 3, 1), date(36951, "2001-03-01"), dt.date(2001, 3, 1)),
    (dt.datetime(2001, 3, 1, 12, 34, 56, 789), date(36951.52425925926, "2001-03-01T12:34:56"),
     dt.datetime(2001, 3, 1, 12, 34, 56)),
    (fendrel.I2(5), scalar("I2", 5), 5),
    (fendrel.I4(5), scalar("I4", 5), 5),
    (fendrel.R4(0.25), scalar("R4", 0.25), 0.25),
    (fendrel.R4(0.1), scalar("R4", 0.10000000149011612), 0.10000000149011612),
    (fendrel.R8(5), scalar("R8", 5.0), 5.0),
    (fendrel.Date(36951.5), date(36951.5, "2001-03-01T12:00:00"), dt.datetime(2001, 3, 1, 12)),
    (fendrel.ErrorValue(5), scalar("Error", 5), SAME),
    ([1, 2.5], array([0], [1], [scalar("I2", 1), scalar("R8", 2.5)]), fendrel.Array([1, 2.5], lbound=(0,))),
    ((1, "a"), array([0], [1], [scalar("I2", 1), scalar("String", "a")]), fendrel.Array([1, "a"], lbound=(0,))),
    ([], array([0], [-1], []), fendrel.Array([], lbound=(0,))),
    ([[1, 2], [3, 4]], array([1, 1], [2, 2], [[scalar("I2", 1), scalar("I2", 2)], [scalar("I2", 3), scalar("I2", 4)]]),
     fendrel.Array([[1, 2], [3, 4]], lbound=(1, 1))),
    ([[1, [2, 3]]], array([1, 1], [1, 2], [[scalar("I2", 1), array([0], [1], [scalar("I2", 2), scalar("I2", 3)])]]),
     fendrel.Array([[1, fendrel.Array([2, 3], lbound=(0,))]], lbound=(1, 1))),
    ([[[1, 2]]], array([0], [0], [array([1, 1], [1, 2], [[scalar("I2", 1), scalar("I2", 2)]])]),
     fendrel.Array([fendrel.Array([[1, 2]], lbound=(1, 1))], lbound=(0,))),
    ([[1], 2], array([0], [1], [array([0], [0], [scalar("I2", 1)]), scalar("I2", 2)]),
     fendrel.Array([fendrel.Array([1], lbound=(0,)), 2], lbound=(0,))),
    (fendrel.Array([[1, 2]], lbound=(0, 5)), array([0, 5], [0, 6], [[scalar("I2", 1), scalar("I2", 2)]]), SAME),
    (fendrel.Array([7], lbound=(-3,)), array([-3], [-3], [scalar("I2", 7)]), SAME),
    (fendrel.Array([], lbound=(1,), ubound=(0,)), array([1], [0], []), SAME),
    (np.array([1, 2]), array([0], [1], [scalar("I2", 1), scalar("I2", 2)]), fendrel.Array([1, 2], lbound=(0,))),
    (np.array([[1.5, 2.0]]), array([1, 1], [1, 2], [[scalar("R8", 1.5), scalar("R8", 2.0)]]),
     fendrel.Array([[1.5, 2.0]], lbound=(1, 1))),
    (np.int64(40000), scalar("I4", 40000), 40000),
    (np.float32(0.25), scalar("R8", 0.25), 0.25),
    (np.bool_(True), scalar("Bool", True), True),
    (np.datetime64("2001-03-01"), date(36951, "2001-03-01"), dt.date(2001, 3, 1)),
    (np.array(["1850-01-01T06:00"], dtype="datetime64[ns]"), array([0], [0], [date(-18260.25, "1850-01-01T06:00:00")]),
     fendrel.Array([dt.datetime(1850, 1, 1, 6)], lbound=(0,))),
    (pd.Timestamp("2001-03-01 12:00"), date(36951.5, "2001-03-01T12:00:00"), dt.datetime(2001, 3, 1, 12)),
]

# Variants that no Python value passes as, and the Python values they come back as.
FROM_VARIANT_ONLY = [
    (scalar("I4", 5), 5),
    (scalar("R4", 0.10000000149011612), 0.10000000149011612),
    (scalar("Date", 36951.5 + 2**-20), dt.datetime(2001, 3, 1, 12, 0, 0, 82397)),  # 2**-20 days: 82397.46 µs
    (array([2], [3], [1, 2]), fendrel.Array([1, 2], lbound=(2,))),
    (array([1, 1, 1], [1, 2, 2], [[[1, 2], [3, 4]]]), fendrel.Array([[[1, 2], [3, 4]]], lbound=(1, 1, 1))),
    ([[1, 2], [3, 4]], fendrel.Array([[1, 2], [3, 4]], lbound=(1, 1))),
]

# Python values that no variant holds, the exception and a part of its message.
BAD_VALUES = [
    (fendrel.I2(32768), ValueError, "I2 value out of range"),
    (fendrel.I2(-32769), ValueError, "I2 value out of range"),
    (fendrel.I4(2**31), ValueError, "I4 value out of range"),
    (fendrel.I2(1.5), TypeError, "integer"),
    (fendrel.R4(1e39), ValueError, "R4 value out of range"),
    (fendrel.R8(float("inf")), ValueError, "not a finite number"),
    (float("nan"), ValueError, "not a finite number"),
    (2**1100, OverflowError, "too large"),
    (dt.date(99, 12, 31), ValueError, "date outside 100..9999"),
    (fendrel.Date(2958466), ValueError, "Date outside 100..9999"),
    ([[1], [2, 3]], ValueError, "rows of different lengths"),
    (fendrel.Array([[1]], lbound=(1,), ubound=(2,)), ValueError, "do not match its bounds"),
    (fendrel.Array([1], lbound=(1,), ubound=(-1,)), ValueError, "ubound below lbound - 1"),
    (fendrel.Array([1], lbound=(1,), ubound=(1, 1)), ValueError, "same rank"),
    (fendrel.Array([], lbound=(0, 0), ubound=(9999, 9999)), ValueError, "Out of memory"),
    ([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]], ValueError, "nested too deeply"),
    (object(), TypeError, "no variant holds a value of type object"),
    (b"x", TypeError, "no variant holds a value of type bytes"),
    ([fendrel.Ref(1)], TypeError, "no variant holds a value of type Ref"),
]


@pytest.mark.parametrize("value, form, back", BOTH_WAYS, ids=[repr(case[0]) for case in BOTH_WAYS])
def test_value_passes_as_variant(value, form, back):
    assert fendrel.variant_json(value) == form


@pytest.mark.parametrize("value, form, back", BOTH_WAYS, ids=[repr(case[0]) for case in BOTH_WAYS])
def test_variant_comes_back_as_value(value, form, back):
    # repr tells int from float, date from datetime and an Array's bounds.
    assert repr(fendrel.from_variant_json(form)) == repr(value if back is SAME else back)


@pytest.mark.parametrize("form, value", FROM_VARIANT_ONLY, ids=[repr(case[0]) for case in FROM_VARIANT_ONLY])
def test_variant_without_python_kind_comes_back(form, value):
    assert repr(fendrel.from_variant_json(form)) == repr(value)


@pytest.mark.parametrize("value, error, message", BAD_VALUES, ids=[repr(case[0]) for case in BAD_VALUES])
def test_value_without_variant_is_refused(value, error, message):
    with pytest.raises(error, match=message):
        fendrel.variant_json(value)


def test_refused_argument_names_its_parameter():
    with pytest.raises(ValueError, match="^d: float not a finite number$"):
        fendrel.Fendrel().KXAdd_days(float("nan"), 1, 0)


@pytest.mark.parametrize("text", ["eom", 'a "quoted" word', "back\\slash", "", "ünïcode, with a comma"])
def test_a_frame_writes_text_as_the_literal_that_reads_back_as_the_text(text):
    from fendrel import _book
    book = _book.write_book(pd.DataFrame({"settlement": [text]}))
    (cell,) = list(csv.reader(io.StringIO(book)))[1]
    assert cell == fendrel._core.format_literal(text) and fendrel._core.parse_literal(cell) == text
