"""A DataFrame of positions as the CSV book `fendrel portfolio` reads, so that a frame is
valued the same way in-process, on Dask and by the command: every value written as the
literal it passes as (tables as tables, text as text), a code's label as the word the
command takes. Columns that are no words of a position are carried beside the answers."""

import csv
import io
import math

import numpy as np
import pandas as pd

from . import _core

# The words of a position: Cashflow's parameters and the columns beside them.
_PARAMETERS = tuple(parameter["name"] for parameter in _core.methods()[0]["params"])
_OWN_WORDS = tuple(word for word in _core.POSITION_WORDS if word != "id")
WORDS = frozenset(name.lower() for name in (*_PARAMETERS, *_OWN_WORDS))
# The columns whose text is a word as it stands: a code's label, a price type, figure labels.
_WORD_COLUMNS = frozenset(name.lower() for name in (*_core.labelled_parameters("Cashflow"), "price_type", "figures"))
_FIGURES = "figures"


def is_blank(value):
    """None, NaN, NaT and pandas' NA: a missing argument."""
    if value is None or value is pd.NA or value is pd.NaT:
        return True
    return isinstance(value, (float, np.floating)) and math.isnan(value)


def position_columns(frame, with_id=False):
    """The columns of the frame that are words of a position, in its order; with_id: and id."""
    words = WORDS | {"id"} if with_id else WORDS
    return [column for column in frame.columns if str(column).lower() in words]


def write_book(frame, literals=False, with_id=False):
    """The frame's position columns as the command's CSV text, one line a row. literals:
    text cells are literals as the command takes them (a book read as text); otherwise text
    is text. with_id: the id column too, as the command carries it."""
    columns = position_columns(frame, with_id)
    cells = [_column_texts(frame[column], str(column).lower(), literals) for column in columns]
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(columns)
    writer.writerows(zip(*cells))
    return out.getvalue()


def _column_texts(series, name, literals):
    """Each cell of a column as the text of its CSV cell ("" for a missing one)."""
    dtype = series.dtype
    if name == "id":
        return ["" if is_blank(value) else str(value) for value in series.tolist()]
    if pd.api.types.is_bool_dtype(dtype):
        return ["" if is_blank(value) else "true" if value else "false" for value in series.tolist()]
    if pd.api.types.is_datetime64_any_dtype(dtype):
        return [_timestamp_text(value) for value in series.tolist()]
    if pd.api.types.is_float_dtype(dtype) or pd.api.types.is_integer_dtype(dtype):
        return ["" if is_blank(value) else repr(value) for value in series.astype(object).tolist()]
    values = series.tolist()
    if pd.api.types.infer_dtype(values, skipna=True) in ("string", "empty"):
        return _texts(values, name, literals)
    return [_cell_text(value, name, literals) for value in values]


def _texts(values, name, literals):
    """A column of text and missing cells, at the speed of a book read as text."""
    if literals or name in _WORD_COLUMNS:
        return ["" if value is None or not isinstance(value, str) else value for value in values]
    return ["" if value is None or not isinstance(value, str) else _quoted(value) for value in values]


def _quoted(text):
    """Text as the literal that passes it as text: in quotes, with quotes and backslashes escaped."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _timestamp_text(value):
    if is_blank(value):
        return ""
    if value == value.normalize():
        return value.strftime("%Y-%m-%d")
    return value.strftime("%Y-%m-%dT%H:%M:%S")


def _cell_text(value, name, literals):
    if is_blank(value):
        return ""
    if isinstance(value, str):
        return value if literals or name in _WORD_COLUMNS else _quoted(value)
    if name == _FIGURES and isinstance(value, (list, tuple)):
        return ",".join(str(figure) for figure in value)
    if isinstance(value, np.generic):
        value = value.item()
    try:
        return _core.format_literal(value)
    except (TypeError, ValueError) as error:
        return _unreadable(str(error))


def _unreadable(reason):
    """A cell that no literal can hold, as a text that the command reads as no literal and
    whose reason it then gives for the row: "<" starts no literal, and the reason holds none
    of the marks that end a word."""
    return "<" + "".join(" " if mark in ',]"' else mark for mark in reason) + ">"
