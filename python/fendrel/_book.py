"""A DataFrame of positions as the book `fendrel portfolio` reads: each column described to
the module by its dtype, and every value written there as the literal it passes as (tables
as tables, text as text, a code's label as the word the command takes), so that a frame is
valued the same way in-process, on Dask and by the command. Columns that are no words of a
position are carried beside the answers."""

import math

import numpy as np
import pandas as pd

from . import _core

# The words of a position: Cashflow's parameters and the columns beside them.
_PARAMETERS = tuple(parameter["name"] for parameter in _core.methods()[0]["params"])
_OWN_WORDS = tuple(word for word in _core.POSITION_WORDS if word != "id")
WORDS = frozenset(name.lower() for name in (*_PARAMETERS, *_OWN_WORDS))
_INT64 = np.iinfo(np.int64)


def is_blank(value):
    """None, NaN, NaT and pandas' NA: a missing argument."""
    if value is None or value is pd.NA or value is pd.NaT:
        return True
    return isinstance(value, (float, np.floating)) and math.isnan(value)


def position_columns(frame, with_id=False):
    """The columns of the frame that are words of a position, in its order; with_id: and id."""
    words = WORDS | {"id"} if with_id else WORDS
    return [column for column in frame.columns if str(column).lower() in words]


def columns(frame, with_id=False):
    """The frame's position columns as the module reads them: (name, kind, values, missing)."""
    return [_column(str(column), frame[column]) for column in position_columns(frame, with_id)]


def write_book(frame, literals=False, with_id=False):
    """The frame's position columns as the command's CSV text, one line a row. literals:
    text cells are literals as the command takes them (a book read as text); otherwise text
    is text. with_id: the id column too, as the command carries it."""
    return _core.book_csv(columns(frame, with_id), literals)


def _column(name, series):
    """A column by its dtype: numbers, flags and timestamps as arrays, anything else as its
    values, each written as its literal by the module."""
    dtype = series.dtype
    if name.lower() == "id" or dtype == object:
        return name, "id" if name.lower() == "id" else "objects", series.to_numpy(dtype=object), None
    if pd.api.types.is_bool_dtype(dtype):
        return name, "bool", series.to_numpy(dtype=bool, na_value=False), _missing(series)
    if pd.api.types.is_datetime64_any_dtype(dtype):
        if getattr(dtype, "tz", None) is not None:  # the wall time where the stamps were taken
            series = series.dt.tz_localize(None)
        return name, "datetime", series.to_numpy(dtype="datetime64[ns]").view(np.int64), None
    if pd.api.types.is_float_dtype(dtype):
        return name, "float", series.to_numpy(dtype=np.float64, na_value=np.nan), None
    if pd.api.types.is_integer_dtype(dtype) and _fits_int64(series):
        return name, "int", series.to_numpy(dtype=np.int64, na_value=0), _missing(series)
    return name, "objects", series.to_numpy(dtype=object), None


def _missing(series):
    """Which cells of a column of a nullable dtype are missing; None where none is."""
    return series.isna().to_numpy() if series.hasnans else None


def _fits_int64(series):
    return series.dtype.kind != "u" or series.empty or series.max() <= _INT64.max
