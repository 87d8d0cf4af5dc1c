"""Whole portfolios beyond one machine: the positions split into the partitions of a Dask
dataframe, each valued on a worker by the module as `fendrel portfolio` values a file, and
the results put together in the positions' order.

    >>> from distributed import Client
    >>> import fendrel.dask
    >>> fendrel.dask.value_portfolio("book.csv", Client("tcp://10.0.0.1:8786"), output="results.csv")

Without a client a LocalCluster on this machine does the work, one worker process a
processor, started and closed for the call."""

import csv
import io
import itertools
import os

import dask
import dask.dataframe as dd
import pandas as pd
from distributed import Client, LocalCluster

from . import _core
from .analytics import _is_blank

# A file is split into partitions of about this many bytes (Dask's blocksize), a DataFrame
# into partitions of this many rows: enough work to outweigh sending it to a worker.
BLOCKSIZE = "16MB"
PARTITION_ROWS = 20000


def value_portfolio(positions, client=None, *, output=None, figures=None, blocksize=BLOCKSIZE,
                    partition_rows=PARTITION_ROWS):
    """The table `fendrel portfolio` writes for these positions, as a DataFrame of its
    columns with every cell its text there (an empty cell ""), in the positions' order; with
    output, that CSV written to the file of that path instead, and None returned.

    positions: the path of a CSV file as `fendrel portfolio` reads it, or a pandas or Dask
    DataFrame of those columns, where text cells are literals as the command takes them and
    other values pass as the module passes them (None, NaN and NaT are missing).
    client: a distributed.Client; by default a LocalCluster on 127.0.0.1 for this call.
    figures: the labels of the figure columns, as --figures takes them.
    blocksize: the bytes of a file's partition; a file whose quoted cells hold line breaks
    needs None, one partition, as Dask splits a file at any line end.
    partition_rows: the rows of a DataFrame's partition."""
    if client is None:
        with LocalCluster(host="127.0.0.1", threads_per_worker=1, dashboard_address=None) as cluster, \
                Client(cluster) as local:
            return value_portfolio(positions, local, output=output, figures=figures, blocksize=blocksize,
                                   partition_rows=partition_rows)
    frame = client.persist(_partitioned(positions, blocksize, partition_rows))
    header = _core.portfolio(_csv_text(frame._meta), figures)  # the columns checked before any work is sent
    lengths = client.compute(frame.map_partitions(len), sync=True)
    first_numbers = itertools.accumulate(itertools.chain([1], lengths[:-1]))
    parts = client.compute([dask.delayed(_value_partition, pure=True)(part, first, figures)
                            for part, first in zip(frame.to_delayed(), first_numbers)])
    if output is None:
        return _table(header, [part.result() for part in parts])
    with open(output, "w", encoding="utf-8", newline="") as out:
        out.write(header)
        for part in parts:
            out.write(_body(part.result()))
            part.release()
    return None


def _partitioned(positions, blocksize, partition_rows):
    if isinstance(positions, dd.DataFrame):
        return positions
    if isinstance(positions, pd.DataFrame):
        return dd.from_pandas(positions, chunksize=partition_rows, sort=False)
    if isinstance(positions, (str, os.PathLike)):
        return dd.read_csv(positions, dtype=str, keep_default_na=False, blocksize=blocksize, encoding="utf-8-sig")
    raise TypeError(f"positions: the path of a CSV file or a DataFrame, not {type(positions).__name__}")


def _value_partition(part, first_number, figures):
    """The lines of `fendrel portfolio` for one partition, on the worker, its rows numbered on
    from those of the partitions before it."""
    return _core.portfolio(_csv_text(part), figures, first_number, threads=1)


def _csv_text(part):
    """A partition as the command's CSV: every cell quoted, so that it reads back as it stands."""
    text = io.StringIO()
    writer = csv.writer(text, quoting=csv.QUOTE_ALL, lineterminator="\n")
    writer.writerow(part.columns)
    writer.writerows([_literal(value) for value in row] for row in part.itertuples(index=False, name=None))
    return text.getvalue()


def _literal(value):
    if isinstance(value, str):
        return value
    if _is_blank(value) or value is pd.NA:
        return ""
    return _core.format_literal(value)


def _body(text):
    """The output's lines after its header."""
    return text[text.index("\n") + 1:]


def _table(header, texts):
    rows = csv.reader(io.StringIO(header + "".join(_body(text) for text in texts)))
    columns = next(rows)
    return pd.DataFrame(list(rows), columns=columns)
