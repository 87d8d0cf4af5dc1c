"""The codes of the engine as named constants, made from the table of meanings: the same
labels as the command line's (`fendrel codes NAME`), as enum members that are the codes
themselves, so that one passes wherever a code does (btype=BondType.BULLET, cal_conv=
DayCount.ACT_365). A label that starts with a digit is spelled with an N in front:
DayCount.N30E_360. DayCount["30e/360"] finds a member by its label too. Calendars and markets are named, not
coded: Calendar and Market hold their names as text (calendar=Calendar.TARGET,
market=Market.BUND)."""

import enum

from . import _core


def _identifier(label):
    """A label as the name of a constant: act/365 as ACT_365, 30e/360+1 as N30E_360_PLUS_1."""
    name = label.upper().replace("/", "_").replace("-", "_").replace("+", "_PLUS_")
    return "N" + name if name[0].isdigit() else name


def _members(table):
    """(label, code) of each labelled value of a code table that is one whole number."""
    return [(code["label"], int(code["value"])) for code in _core.code_table(table)["values"]
            if code["label"] and code["value"].isdigit()]


def _codes(name, members):
    """An IntEnum of the codes, each under its constant's name and found by its label too."""
    members = list(dict(members).items())  # each label once
    codes = enum.IntEnum(name, [(_identifier(label), code) for label, code in members], module=__name__)
    for label, code in members:
        codes._member_map_.setdefault(label, codes(code))
    return codes


DayCount = _codes("DayCount", _members("day_count"))
BondType = _codes("BondType", _members("btype"))
BusinessDay = _codes("BusinessDay", _members("business_day"))
Weekend = _codes("Weekend", _members("weekend"))
ReturnType = _codes("ReturnType", [(label, code) for margin_mode in (False, True)
                                   for code, label in _core.key_figure_labels(margin_mode).items()])
DrivingType = _codes("DrivingType", [(label, _core.driving_type(label))
                                     for label in _core.code_labels("driving_type")])


def _names(table):
    """A StrEnum of the names a table lists (calendars, markets), each under its upper-case
    form, documented by the table's title."""
    listed = _core.code_table(table)
    names = enum.StrEnum(table.capitalize(), [(code["value"].upper(), code["value"]) for code in listed["values"]],
                         module=__name__)
    names.__doc__ = f"{listed['title']}: `fendrel codes {table}` lists them with their meanings."
    return names


Calendar = _names("calendar")
Market = _names("market")
