"""Bonds as analysts hold them: cash flows as pandas tables, key figures by label, whole
portfolios in one call; each a Cashflow call of the class."""

import datetime as dt
import math
import warnings

import numpy as np
import pandas as pd

from . import _book, _core
from ._values import I2, I4, R4, R8, AutomationError, Empty, HintWarning, Missing
from .automation import Fendrel

# The labels of the return types, apart and in margin mode, where 2 is the discount margin.
_LABELS = _core.key_figure_labels(False)
_MARGIN_LABELS = _core.key_figure_labels(True)
_RETURN_TYPES = {label: return_type for labels in (_LABELS, _MARGIN_LABELS) for return_type, label in labels.items()}
_PRICE_TYPES = [code["label"] for code in _core.code_table("driving_type")["values"] if code["label"]]
# Figures in the unit "amount", which a price per 100 nominal gives for 100 nominal.
_AMOUNT_FIGURES = frozenset(label for label in (*_RETURN_TYPES, _core.HORIZON_VALUE_LABEL)
                            if _core.figure_unit(label) == _core.AMOUNT_UNIT)
# Cashflow's parameters that take a code by its label (btype="bullet", cal_conv="act/365").
_LABELLED_PARAMETERS = frozenset(_core.labelled_parameters("Cashflow"))

DEFAULT_FIGURES = _core.DEFAULT_FIGURES
ACCRUED_INTEREST = _core.ACCRUED_INTEREST_LABEL
FLOW_COLUMNS = ("date", "redemption", "interest")
FLOW_KINDS = ("settlement", "payment")
# The columns of a portfolio's answer that say how each row went.
ERROR_COLUMNS = ("error_number", "error_description", "messages")
_TEXT_COLUMNS = frozenset(("id", "error_description", "messages"))


def cashflows(settlement, maturity, *, calendar=None, market=None, **kw):
    """The cash flows of a bond as a DataFrame indexed by the rows of Cashflow's table: row 1
    the settlement date and minus the accrued interest (kind "settlement"), every further row
    with a date a payment (kind "payment"): its date (datetime64), redemption and interest
    (float64). Cells the table leaves empty are NaT and NaN, and so is the date of a bond
    with no payments left. kind is categorical. kw: the other arguments of Cashflow, by
    name; a code may be given by its label (btype="bullet", cal_conv="act/365", eom_con="eom").
    calendar: holiday calendars by name (Calendar.TARGET, "TARGET,UK" or a list of names),
    whose holidays join v_hol; market: a market's conventions by name (Market.BUND, "bund")
    for the arguments left out, with its calendar when no calendar is named."""
    if "drate" in kw:
        raise TypeError("cashflows() takes no drate: key_figures() asks for key figures")
    table = _call_cashflow(settlement, maturity, **_bond(settlement, maturity, kw, calendar, market))
    if not (isinstance(table, list) and len(table.lbound) == 2 and table.ubound[1] - table.lbound[1] == 2):
        raise TypeError(f"Cashflow returned {table!r}, not a cash-flow table")
    dates = [row[0] if isinstance(row[0], dt.date) else None for row in table]
    kinds = ["settlement"] + ["payment" if date is not None else None for date in dates[1:]]
    return pd.DataFrame(
        {"kind": pd.Categorical(kinds, categories=FLOW_KINDS),
         "date": pd.to_datetime(pd.Series(dates, dtype=object)).to_numpy(),
         **{column: [math.nan if cell is Empty else float(cell) for cell in cells]
            for column, cells in zip(FLOW_COLUMNS[1:], list(zip(*table))[1:])}},
        index=pd.RangeIndex(table.lbound[0], table.ubound[0] + 1, name="row"))


def key_figures(settlement, maturity, price, price_type="clean", figures=DEFAULT_FIGURES, *, margin_rates=None,
                horizon_date=None, simple_first_period=False, calendar=None, market=None, **kw):
    """The key figures of a bond at a price, by label: {"yield_annual": ..., ...}.

    price: per 100 nominal whatever face_val, as markets quote it; the bond is valued for 100
    nominal, so a holding has the yield of its bond to the last bit. Prices (clean_price,
    dirty_price) come per 100 nominal, the figures whose unit is "amount" (the price changes,
    horizon_value; `fendrel codes return_type` lists the units) for the holding of face_val,
    100 when left out. A face_val that is not a number is a ValueError.
    price_type: "clean", "dirty", "yield" (annual), or the key-figure label of a driving type
    ("yield_semiannual", ...), as `fendrel codes driving_type` lists them.
    figures: labels (or return type numbers) of the figures wanted, or one text of labels
    parted by commas.
    margin_rates: (first period rate, later rate) of a bond with btype=5, which returns the
    discount margin as "discount_margin".
    horizon_date: asks for the horizon value at that date instead ("horizon_value").
    "accrued_interest" among the figures is minus the interest of row 1 of the bond's
    cash-flow table, per 100 nominal as the prices are.
    calendar and market: as cashflows() takes them.
    kw: the other arguments of Cashflow, by name; a code may be given by its label
    (btype="bullet", cal_conv="act/365", eom_con="eom"), an unknown label is a ValueError."""
    bond = _bond(settlement, maturity, kw, calendar, market)
    holding = _holding(bond)
    wanted = _figure_labels(figures)
    requested = [figure for figure in wanted if figure != ACCRUED_INTEREST]
    answers = {}
    if requested or horizon_date is not None:
        request, labels = key_figure_request(bond.get("btype"), price, price_type, requested, margin_rates,
                                             horizon_date, simple_first_period)
        answers = _for_holding(_labelled(labels, _call_cashflow(settlement, maturity, drate=request, **bond)), holding)
    if ACCRUED_INTEREST in wanted:
        answers[ACCRUED_INTEREST] = -float(_call_cashflow(settlement, maturity, advise=not answers, **bond)[0][2])
    return answers


def key_figure_request(btype, price, price_type="clean", figures=DEFAULT_FIGURES, margin_rates=None,
                       horizon_date=None, simple_first_period=False):
    """Cashflow's drate for these figures of a bond of type btype, and the labels of what
    the call returns, in order."""
    driving = [price, _driving_type(price_type)]
    if horizon_date is not None:
        return [driving + [horizon_date, _core.HORIZON_MARKER]], [_core.HORIZON_VALUE_LABEL]
    margin_mode = btype == _core.MARGIN_BOND_TYPE
    if margin_mode != (margin_rates is not None):
        raise ValueError(f"margin_rates go with btype={_core.MARGIN_BOND_TYPE}, and only with it")
    return_types = [_return_type(figure) for figure in _figure_labels(figures)]
    row = driving + [simple_first_period] + list(margin_rates or ()) + return_types
    return [row], [_label(return_type, margin_mode) for return_type in return_types]


def value_portfolio(positions, figures=DEFAULT_FIGURES, price_type="clean", *, threads=0, literals=False):
    """The key figures of every bond of a DataFrame, one answer row per position row, always,
    in the positions' order and under their index: its figures by label (float64, NaN where
    the row has none), and error_number (Int64), error_description (why a row made no call
    or its call failed, naming the column, with the command's hints) and messages (text, ""
    where there is none). Columns that are no words of a position (id, isin, ...) are
    carried through unchanged, first. Positions without a price or drate column are a
    ValueError.

    Each cell is read as the literal of the command's book it passes as, and the rows are
    valued by the command's own code, so a frame gets the answers `fendrel portfolio` gives
    for that book, here and on Dask (fendrel.dask.value_portfolio):
    Cashflow's parameters by name, codes by number or by label, and price with, where a
    row needs them, price_type, figures, margin_rates, horizon_date and simple_first_period.
    A price is per 100 nominal whatever face_val: prices come per 100 nominal, amounts for
    the holding. None, NaN, NaT and pd.NA are missing arguments; text is text, unless
    literals is true: then text cells are literals as the command takes them (a book read
    with dtype=str). figures: labels, as a list or one text parted by commas.
    price_type: that of rows that name none. The rows are valued on threads processors
    (0: all of them), with the interpreter free for other threads."""
    frame = _with_price_type(positions, price_type)
    answers = answer_frame(_core.value_frame(_book.columns(frame), literals, figure_columns(figures), threads),
                           positions.index)
    carried = [column for column in positions.columns if column not in set(_book.position_columns(positions))]
    return pd.concat([positions[carried], answers], axis=1)


def answer_frame(columns, index=None):
    """The answers the module gives as columns, as a DataFrame under that index: the id as
    text where there is one, figures as float64, error numbers as nullable integers, the
    texts as text."""
    numbers, no_error = columns.pop("error_number")
    columns["error_number"] = pd.arrays.IntegerArray(numbers.astype("int64"), no_error)
    for column in _TEXT_COLUMNS & columns.keys():  # text also where there are no rows
        columns[column] = np.asarray(columns[column], dtype=object)
    frame = pd.DataFrame(columns, index=index)
    return frame[[column for column in columns if column not in ERROR_COLUMNS] + list(ERROR_COLUMNS)]


def figure_columns(figures):
    """The labels of a portfolio's figure columns as the module takes them: None for the default."""
    return None if figures is DEFAULT_FIGURES or figures is None else _figure_labels(figures)


def _with_price_type(positions, price_type):
    """The positions with price_type filled in where a row names none."""
    if price_type == "clean":
        return positions
    if "price_type" not in positions.columns:
        return positions.assign(price_type=price_type)
    return positions.assign(price_type=positions["price_type"].where(~positions["price_type"].map(_book.is_blank),
                                                                     price_type))


def _figure_labels(figures):
    """Labels of figures given as one text parted by commas, or as labels and return types."""
    if isinstance(figures, str):
        return [label.strip() for label in figures.split(",") if label.strip()]
    return [_LABELS.get(figure, figure) if not isinstance(figure, str) else figure for figure in figures]


def _call_cashflow(settlement, maturity, advise=True, **kw):
    """Cashflow's answer; a failed call raises its automation error with the command's hints
    (a date written as a number, a request row written as a list, ...) added to it. A call
    that went through warns, where advise, with the command's advice (cpy=2.5, a rate
    written as a fraction of one, ...) as HintWarning."""
    try:
        answer = Fendrel().Cashflow(settlement, maturity, **kw)
    except AutomationError as error:
        hints = _core.hints("Cashflow", (settlement, maturity), kw)
        if not hints:
            raise
        raise AutomationError(error.number, "; ".join([error.description, *hints])) from None
    if advise:
        for advice in _core.advice("Cashflow", (settlement, maturity), kw):
            warnings.warn(advice, HintWarning, stacklevel=3)
    return answer


def _bond(settlement, maturity, kw, calendar, market):
    """Cashflow's named arguments: codes for their labels, with what the calendars and the
    market give filled in."""
    bond = _codes_of_labels(kw)
    if calendar is None and market is None:
        return bond
    return _core.with_conventions("Cashflow", (settlement, maturity), bond, calendar, market)


def _codes_of_labels(kw):
    """The arguments with each label of a code replaced by the code (btype="bullet" by 1)."""
    return {name: _core.code_of_label("Cashflow", name, value)
            if isinstance(value, str) and name in _LABELLED_PARAMETERS else value
            for name, value in kw.items()}


def _holding(bond):
    """The nominal held, taken out of a bond's arguments: the call is made for the engine's
    default of 100 nominal, which the price is quoted per. None when face_val is left out."""
    face_val = bond.pop("face_val", Missing)
    if face_val is Missing:
        return None
    if isinstance(face_val, (I2, I4, R4, R8)):
        face_val = face_val.value
    # A bool is an int to Python, a flag to the engine.
    if isinstance(face_val, bool) or not isinstance(face_val, (int, float)):
        raise ValueError("face_val: a number, with a price (the price is per 100 nominal)")
    return face_val


def _for_holding(figures, holding):
    """Figures of 100 nominal with the amounts scaled to the holding, as the command's doors
    scale them, so that both agree to the bit."""
    if holding is None:
        return figures
    return {label: float(value) * holding * 0.01 if label in _AMOUNT_FIGURES else value
            for label, value in figures.items()}


def _return_type(figure):
    if not isinstance(figure, str):
        return figure
    try:
        return _RETURN_TYPES[figure]
    except KeyError:
        raise ValueError(f"no key figure is labelled {figure!r}; the labels: {', '.join(_RETURN_TYPES)}") from None


def _driving_type(price_type):
    if not isinstance(price_type, str):
        return price_type
    driving_type = _core.driving_type(price_type)
    if driving_type is None:
        raise ValueError(f"no price type is named {price_type!r}: {', '.join(_PRICE_TYPES)} or the key-figure label "
                         "of a driving type")
    return driving_type


def _label(return_type, margin_mode):
    labels = _MARGIN_LABELS if margin_mode else _LABELS
    return labels.get(return_type, f"return_type_{return_type}")


def _labelled(labels, result):
    return dict(zip(labels, result if isinstance(result, list) else [result]))
