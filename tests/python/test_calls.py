"""The class through the dispatch table: arguments by position and by name, errors with
their numbers, write-back into Ref, messages as warnings, the documentation from the tables
of methods and meanings, and batch requests in-process answered as `fendrel batch` answers
them."""

import ast
import datetime as dt
import inspect
import json
import os
import pathlib
import subprocess
import warnings

import pytest

import fendrel

COMMAND = os.environ["FENDREL_COMMAND"]
EXAMPLE_BOND = {"settlement": dt.date(2001, 3, 1), "maturity": dt.date(2005, 6, 15), "btype": 1, "fst_rate": 5, "cpy": 2}

# (method, positional, named, result)
CALLS = [
    ("KXNumber_of_days", (dt.date(2001, 3, 1), dt.date(2001, 2, 1), 2), {}, 28),
    ("KXNumber_of_days", (), {"d2": dt.date(2001, 3, 1), "d1": dt.date(2001, 2, 1), "cal_con": 2}, 28),
    ("KXNumber_of_days", (dt.date(2001, 3, 1),), {"D1": dt.date(2001, 2, 1), "CAL_CON": 2}, 28),
    ("KXAdd_days", (dt.date(1850, 1, 31), 3, 0), {}, dt.date(1850, 2, 3)),
    ("KXDay_count_fraction", (dt.date(2001, 4, 1), dt.date(2001, 1, 1), 3), {}, 0.24657534062862396),
    ("KXAddmonth", (dt.date(2001, 1, 15), 1, False), {"cal_con": 0}, dt.date(2001, 2, 15)),
    ("KXNext_pay_date", (dt.date(2001, 3, 1), dt.date(2005, 6, 15), 2, False), {}, dt.date(2001, 6, 15)),
]

# (method, positional, named, error number, description)
FAILURES = [
    ("Cashflow", (), {}, 449, "Argument not optional: settlement"),
    ("KXNumber_of_days", (dt.date(2001, 3, 1),), {}, 449, "Argument not optional: d1"),
    ("KXAdd_days", ("x", 1, 0), {}, 13, "Type mismatch"),
    ("KXNumber_of_days", (None, dt.date(2001, 1, 1), 0), {}, 94, "Invalid use of Null"),
    ("KXAddmonth", (dt.date(2001, 1, 31), 100000, False), {}, 6, "Overflow"),
    ("KXNumber_of_days", (dt.date(2093, 1, 1), dt.date(2001, 1, 1), 2), {}, 6, "Overflow"),
    ("Cashflow", (), {**EXAMPLE_BOND, "sp": 3}, 5,
     "Invalid procedure call or argument: cpy must be positive and below 24, and sp a whole multiple of cpy"),
]

# Calls that cannot be arranged: (method, positional, named, part of the message)
MISARRANGED = [
    ("KXNumber_of_days", (), {"days": 1}, "KXNumber_of_days has no parameter named days"),
    ("KXNumber_of_days", (dt.date(2001, 3, 1),), {"d2": dt.date(2001, 3, 1)}, "argument d2 given twice"),
    ("KXNumber_of_days", (1, 2, 3, 4), {}, "KXNumber_of_days takes at most 3 arguments"),
]

# One set of batch requests for call_json and the command.
REQUESTS = [
    {"method": "KXNumber_of_days", "args": [{"vt": "Date", "value": 36951}, {"vt": "Date", "value": 36923}],
     "named": {"cal_con": 2}},
    {"method": "KXAdd_days", "args": [{"vt": "Date", "value": -18260.25}, 3, 0]},
    {"method": "Cashflow", "named": {"settlement": {"vt": "Date", "value": 36951}, "maturity": {"vt": "Date", "value": 38518},
                                     "btype": 1, "fst_rate": 5, "cpy": 2, "drate": [[98.5, 7, False, 0, 1, 9, 10, 14]]}},
    {"method": "KXDay_count_fraction",
     "args": [{"vt": "Date", "value": 36982}, {"vt": "Date", "value": 36892}, 4, None, {"vt": "Date", "value": 37073}, 2]},
    {"method": "KXCf_keyratios", "args": [[[{"vt": "Date", "value": 36951}, 0, -1], [{"vt": "Date", "value": 37316}, 100, 5]],
                                          100, [[5, 0, False, 7]]]},
    {"method": "KXNumber_of_days", "args": [{"vt": "Date", "value": 36951}]},
    {"method": "KXNo_such_method"},
    {"args": []},
    {"method": "KXAdd_days", "args": [{"vt": "Date", "value": 1e9}, 1, 0]},
]


def call(method, positional, named):
    return getattr(fendrel.Fendrel(), method)(*positional, **named)


@pytest.mark.parametrize("method, positional, named, result", CALLS)
def test_call(method, positional, named, result):
    assert repr(call(method, positional, named)) == repr(result)


@pytest.mark.parametrize("method, positional, named, number, description", FAILURES)
def test_failed_call_raises_its_error_number(method, positional, named, number, description):
    with pytest.raises(fendrel.AutomationError) as failure:
        call(method, positional, named)
    assert (failure.value.number, failure.value.description) == (number, description)
    assert str(failure.value) == f"error {number}: {description}"


@pytest.mark.parametrize("method, positional, named, message", MISARRANGED)
def test_call_that_cannot_be_arranged_is_a_type_error(method, positional, named, message):
    with pytest.raises(TypeError, match=message):
        call(method, positional, named)


def test_ref_receives_what_the_method_stores():
    settlement, maturity, cpy = fendrel.Ref("2001-03-01"), fendrel.Ref("2005-06-15"), fendrel.Ref()
    fendrel.Fendrel().Cashflow(settlement, maturity, 1, 5, cpy=cpy)
    assert settlement.value == dt.date(2001, 3, 1)  # a date parameter by reference holds the date
    assert maturity.value == "2005-06-15"  # by value: the caller's variable stays as it was
    assert cpy.value == 1  # the stored default


def test_stored_defaults_are_those_an_automation_client_sees():
    refs = [fendrel.Ref(dt.date(2001, 1, 31)), fendrel.Ref(1), fendrel.Ref(False)] + [fendrel.Ref() for _ in range(3)]
    fendrel.Fendrel().KXAddmonth(*refs)
    command = subprocess.run([COMMAND, "call", "--json", "KXAddmonth", "2001-01-31", "1", "false"],
                             capture_output=True, text=True, check=True)
    stored = [fendrel.from_variant_json(form) for form in json.loads(command.stdout)["args"]]
    assert [ref.value for ref in refs] == stored


def test_refs_are_written_back_when_the_call_fails():
    ppd, npd, cpy = fendrel.Ref(), fendrel.Ref(), fendrel.Ref()
    with pytest.warns(fendrel.MessageWarning), pytest.raises(fendrel.AutomationError):
        fendrel.Fendrel().KXDay_count_fraction(dt.date(2001, 4, 1), dt.date(2001, 1, 1), 4, ppd, npd, cpy)
    assert (ppd.value, npd.value, cpy.value) == (fendrel.Missing, fendrel.Missing, fendrel.Missing)


def test_messages_are_warnings_and_never_reach_the_terminal(capfd):
    with pytest.warns(fendrel.MessageWarning, match="^previous pay date missing$"):
        result = fendrel.Fendrel().KXDay_count_fraction(dt.date(2001, 4, 1), dt.date(2001, 1, 1), 4, None,
                                                        dt.date(2001, 7, 1), 2)
    assert result is None
    assert capfd.readouterr() == ("", "")


def test_messages_can_be_turned_into_errors():
    with warnings.catch_warnings():
        warnings.simplefilter("error", fendrel.MessageWarning)
        with pytest.raises(fendrel.MessageWarning, match="previous pay date missing"):
            fendrel.Fendrel().KXDay_count_fraction(dt.date(2001, 4, 1), dt.date(2001, 1, 1), 4, None,
                                                   dt.date(2001, 7, 1), 2)


def test_call_json_answers_as_the_command_does():
    lines = "".join(json.dumps(request) + "\n" for request in REQUESTS)
    batch = subprocess.run([COMMAND, "batch"], input=lines, capture_output=True, text=True, check=True)
    answers = [json.loads(line) for line in batch.stdout.splitlines()]
    assert len(answers) == len(REQUESTS)
    for request, answer in zip(REQUESTS, answers):
        assert fendrel.call_json(request) == answer, request


def test_methods_have_the_parameters_the_command_lists():
    listing = subprocess.run([COMMAND, "methods"], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():  # 0x60030005  KXNumber_of_days(d2, d1, cal_con)
        name, params = line.split(None, 1)[1].split("(", 1)
        names = [param.strip(" [])").split(":")[0].split(" ")[0] for param in params.split(",")]
        method = getattr(fendrel.Fendrel, name)
        assert list(inspect.signature(method).parameters)[1:] == names, line
        assert all(f"    {param}: " in method.__doc__ for param in names), line


# (method, parameter, part of its meaning, part of a code's meaning, as its help says them)
DOCUMENTED = [
    ("Cashflow", "btype", "bond type; 0 (a simple annual table) when left out",
     "3: annuity: from fst_red on, each redemption date repays the part of a level payment above the interest"),
    ("Cashflow", "drate", "key-figure request", "column 2: driving type"),
    ("KXNumber_of_days", "cal_con", "calendar convention: 2, 3 and 4 count calendar days", "2: actual/360"),
    ("KXBusiness_day", "sat_sun", "weekend code", "1: Saturday is a business day, Sunday is not"),
    ("KXAddmonth", "eom_con", "end-of-month option", '"same": the day of the month is kept'),
    ("KXCf_keyratios", "drate", "key-figure request", "column 4 on: return types, one key figure each"),
]


def parameter_section(doc, parameter):
    """The lines of a docstring about one parameter, joined by single spaces."""
    lines = doc.splitlines()
    start = lines.index(next(line for line in lines if line.startswith(f"    {parameter}: ")))
    end = next((i for i in range(start + 1, len(lines)) if not lines[i].startswith("     ")), len(lines))
    return " ".join(" ".join(lines[start:end]).split())


@pytest.mark.parametrize("method, parameter, meaning, code", DOCUMENTED)
def test_docstrings_say_what_parameters_and_codes_mean(method, parameter, meaning, code):
    section = parameter_section(getattr(fendrel.Fendrel, method).__doc__, parameter)
    assert meaning in section and code in section, section


def test_type_stub_declares_the_methods():
    stub = pathlib.Path(fendrel.__file__).with_name("automation.pyi").read_text()
    declared = {node.name for node in ast.walk(ast.parse(stub)) if isinstance(node, ast.FunctionDef)}
    assert declared == {entry["name"] for entry in fendrel._core.methods()}
