"""fendrel.dask on a LocalCluster of two worker processes on 127.0.0.1, started and stopped
here: a generated book valued in partitions gives what `fendrel portfolio` writes for it,
and what fendrel.value_portfolio gives in-process, from a file, from a DataFrame of its text
and from one of typed values."""

import datetime as dt
import decimal
import io
import os
import subprocess

import pandas as pd
import pytest
from distributed import Client, LocalCluster, get_task_stream

import fendrel.dask
from fendrel import _book

COMMAND = os.environ["FENDREL_COMMAND"]
SAMPLE_BOOK = os.path.join(os.environ["FENDREL_SOURCE"], "scripts", "sample-book")
POSITIONS = 3000
# Rows that fail, in the generated book's columns: an automation error, a bad literal, an
# omitted required argument.
FAILING_ROWS = ("F1,2001-03-01,2005-06-15,1,5,,,2,,,,,,,,,,-300,\n"
                "F2,2001-02-30,2005-06-15,1,5,,,2,,,,,,,,,,98.5,\n"
                "F3,,2005-06-15,1,5,,,2,,,,,,,,,,98.5,dirty\n")


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def book(tmp_path_factory):
    path = tmp_path_factory.mktemp("book") / "book.csv"
    generated = subprocess.run([SAMPLE_BOOK, str(POSITIONS)], capture_output=True, text=True, check=True).stdout
    path.write_text(generated + FAILING_ROWS)
    return path


def command_output(path):
    return subprocess.run([COMMAND, "portfolio", "--quiet", str(path)], capture_output=True, text=True,
                          check=True).stdout


def as_answers(output):
    """The command's CSV answers as the module gives them: figures as numbers to the bit,
    error numbers as nullable integers, an empty text as ""."""
    answers = pd.read_csv(io.StringIO(output), dtype=str, keep_default_na=False)
    figures = [column for column in answers.columns[1:] if column not in fendrel.ERROR_COLUMNS]
    answers[figures] = answers[figures].replace("", "nan").astype(float)
    answers["error_number"] = pd.to_numeric(answers["error_number"]).astype("Int64")
    return answers


# Rows the command reads in its own way: quoting that is no CSV (a row that makes no call,
# never a price of 985), spaces around a cell, a line that ends in CRLF.
UNUSUAL_ROWS = ('M1,2001-03-01,2005-06-15,1,5,,,2,,,,,,,,,,"98"5,\n'
                'M2,2001-03-01,2005-06-15,1,5,,,2,,,,,,,,,, 98.5 ,clean\r\n'
                'M3,2001-03-01,2005-06-15,1,5,,,2,,,,,,,,,,98.5,\n')


@pytest.mark.parametrize("line_end", ["\n", "\r"])
def test_a_file_valued_in_blocks_is_written_as_the_command_writes_it(client, book, tmp_path, line_end):
    positions = tmp_path / "positions.csv"
    positions.write_bytes((book.read_text() + UNUSUAL_ROWS).replace("\n", line_end).encode())
    results = tmp_path / "results.csv"
    fendrel.dask.value_portfolio(str(positions), client, output=str(results), blocksize=50_000)
    expected = command_output(positions)
    assert 'M1,,,,,,,"malformed CSV' in expected
    assert results.read_text() == expected


def test_a_file_and_its_frame_give_the_command_answers_with_the_in_process_dtypes(client, book):
    expected = as_answers(command_output(book))
    positions = pd.read_csv(book, dtype=str, keep_default_na=False)
    in_process = fendrel.value_portfolio(positions, literals=True)
    pd.testing.assert_frame_equal(in_process, expected)
    pd.testing.assert_frame_equal(fendrel.dask.value_portfolio(str(book), client, blocksize=50_000), expected)
    pd.testing.assert_frame_equal(fendrel.dask.value_portfolio(positions, client, partition_rows=700, literals=True),
                                  expected)


def test_typed_values_pass_as_their_literals(client, book):
    positions = pd.read_csv(book, dtype=str, keep_default_na=False)
    # Dates as timestamps where they are dates, as the text they are elsewhere.
    dates = pd.to_datetime(positions["settlement"], errors="coerce")
    typed = positions.assign(settlement=dates.astype(object).where(dates.notna(), positions["settlement"]),
                             fst_rate=positions["fst_rate"].astype(float), btype=positions["btype"].astype(int))
    table = fendrel.dask.value_portfolio(typed, client, partition_rows=1000, literals=True)
    pd.testing.assert_frame_equal(table, as_answers(command_output(book)))


@pytest.mark.parametrize("header, message", [("settlement,price,PRICE\n", "column PRICE given twice"),
                                             ("settlement,maturity\n", "no price or drate column")])
def test_a_header_that_cannot_be_used_is_refused_before_any_work(client, tmp_path, header, message):
    path = tmp_path / "positions.csv"
    path.write_text(header)
    with pytest.raises(ValueError, match=message):
        fendrel.dask.value_portfolio(pd.read_csv(path), client)
    with pytest.raises(ValueError, match=message):
        fendrel.dask.value_portfolio(str(path), client)


def test_without_a_client_a_local_cluster_does_the_work(book):
    positions = pd.read_csv(book, dtype=str, keep_default_na=False, nrows=40)
    table = fendrel.dask.value_portfolio(positions, partition_rows=10, literals=True)
    pd.testing.assert_frame_equal(table, as_answers(command_output(book)).iloc[:40])


def _twenty_bonds():
    """20 bonds of varied kinds, 5 of them broken, with columns that are no words of a
    position (id, isin) to be carried through."""
    bonds = []
    for number in range(15):
        bond = {"id": f"B{number}", "isin": f"XS{number:010d}", "settlement": dt.date(2026, 12, 16),
                "maturity": dt.date(2030 + number, 6, 15), "btype": ["bullet", 1, "annuity"][number % 3],
                "fst_rate": 3 + number / 4, "cpy": [1, 2, 4][number % 3], "price": 95 + number,
                "price_type": ["clean", "Dirty", pd.NA][number % 3], "face_val": [pd.NA, 1_000_000, 250][number % 3]}
        bonds.append(bond)
    broken = [
        {"price_type": "par"},
        {"btype": "margin_bullet"},
        {"price": decimal.Decimal("98.5")},
        {"figures": "yield_annual,duration"},
        {"face_val": "a million"},
    ]
    for number, fault in enumerate(broken):
        bonds.append({**bonds[number], "id": f"X{number}", **fault})
    return pd.DataFrame(bonds)


def test_every_row_gets_one_answer_the_same_in_process_and_on_dask(client):
    positions = _twenty_bonds()
    in_process = fendrel.value_portfolio(positions)
    on_dask = fendrel.dask.value_portfolio(positions, client, partition_rows=6)
    assert len(in_process) == len(on_dask) == 20
    assert list(in_process[["id", "isin"]].itertuples(index=False)) == list(
        positions[["id", "isin"]].itertuples(index=False))
    explained = in_process["error_description"] != ""
    assert list(explained) == [False] * 15 + [True] * 5
    assert list(in_process.loc[explained, "error_description"]) == [
        "price_type par is none of yield, clean, dirty or a figure's label (fendrel codes driving_type)",
        "a bond of btype=margin_bullet (5) needs margin_rates: [first period's rate, later rate]",
        "price: bad literal '<no variant holds a value of type Decimal>': not a number",
        "no key figure is labelled duration; did you mean macaulay_duration, modified_duration_annual or "
        "modified_duration_semiannual?",
        "face_val: a number, with a price (the price is per 100 nominal)",
    ]
    pd.testing.assert_frame_equal(on_dask, in_process)


def test_a_frame_written_as_a_book_gets_the_same_answers_from_the_command(tmp_path):
    positions = _twenty_bonds()
    book = tmp_path / "book.csv"
    book.write_text(_book.write_book(positions, with_id=True))
    pd.testing.assert_frame_equal(as_answers(command_output(book)),
                                  fendrel.value_portfolio(positions).drop(columns="isin"))


def test_a_dataframe_is_split_for_the_workers_by_default(client, book):
    positions = pd.read_csv(book, dtype=str, keep_default_na=False)
    with get_task_stream(client) as tasks:
        table = fendrel.dask.value_portfolio(positions, client, literals=True)
    valued_parts = [task for task in tasks.data if "_value_part" in str(task["key"])]
    assert len(valued_parts) >= len(client.nthreads())  # work for every worker
    pd.testing.assert_frame_equal(table, fendrel.value_portfolio(positions, literals=True))


def test_a_file_in_blocks_of_the_default_size_is_written_as_the_command_writes_it(client, book, tmp_path):
    results = tmp_path / "results.csv"
    fendrel.dask.value_portfolio(str(book), client, output=str(results))
    assert results.read_text() == command_output(book)
