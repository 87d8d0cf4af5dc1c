"""Whole portfolios beyond one machine: the positions split into parts (a file's lines in
blocks, a DataFrame's partitions), each read and valued on a worker by the module as
`fendrel portfolio` reads and values a file, and the results put together in the positions'
order.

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
from dask.bytes import read_bytes
import pandas as pd
from distributed import Client, LocalCluster

from . import _book, _core

# By default the positions are split into this many parts a worker thread, so that a thread
# that finishes early takes another part rather than idling while the others finish theirs.
PARTS_PER_THREAD = 4
# blocksize's default: a file's blocks follow the worker threads.
AUTO = "auto"
# A file's blocks by default: at least enough work to outweigh sending it to a worker, at
# most what a worker holds in memory at ease, its block and its results.
MIN_BLOCKSIZE = 1 << 20
MAX_BLOCKSIZE = 64 << 20
# More than any header holds: every column's name once.
HEADER_BYTES = 1 << 20


def value_portfolio(positions, client=None, *, output=None, figures=None, blocksize=AUTO,
                    partition_rows=None, literals=False):
    """The table `fendrel portfolio` writes for these positions, as a DataFrame of its
    columns with every cell its text there (an empty cell ""), in the positions' order; with
    output, that CSV written to the file of that path instead, and None returned.

    positions: the path of a CSV file as `fendrel portfolio` reads it, or a pandas or Dask
    DataFrame of those columns, read as fendrel.value_portfolio reads one: values pass as
    the module passes them (None, NaN, NaT and pd.NA are missing), text is text (a code's
    label in a column that takes codes), and with literals=True text cells are literals as
    the command takes them (a book read with dtype=str). Columns that are no words of a
    position are left out.
    client: a distributed.Client; by default a LocalCluster on 127.0.0.1 for this call.
    figures: the labels of the figure columns, as --figures takes them.
    blocksize: the bytes of a file's block; by default ("auto") the file's size over
    PARTS_PER_THREAD blocks for every worker thread, within MIN_BLOCKSIZE and MAX_BLOCKSIZE.
    A file whose quoted cells hold line breaks needs None, one block, as a file is split at
    any line end.
    partition_rows: the rows of a pandas DataFrame's partition; by default (None)
    PARTS_PER_THREAD partitions for every worker thread. A Dask DataFrame keeps its own."""
    if client is None:
        with LocalCluster(host="127.0.0.1", threads_per_worker=1, dashboard_address=None) as cluster, \
                Client(cluster) as local:
            return value_portfolio(positions, local, output=output, figures=figures, blocksize=blocksize,
                                   partition_rows=partition_rows, literals=literals)
    parts = _parts(client)
    header, texts = (_file_texts(positions, _blocksize(positions, blocksize, parts))
                     if isinstance(positions, (str, os.PathLike))
                     else _frame_texts(positions, partition_rows, parts, literals))
    output_header = _core.portfolio(header, figures)  # the columns checked before any work is sent
    texts = client.persist(texts)
    rows = client.compute([dask.delayed(_rows, pure=True)(text) for text in texts], sync=True)
    first_numbers = itertools.accumulate(itertools.chain([1], rows[:-1]))
    parts = client.compute([dask.delayed(_value_text, pure=True)(text, first, figures)
                            for text, first in zip(texts, first_numbers)])
    if output is None:
        return _table(output_header, [part.result() for part in parts])
    with open(output, "w", encoding="utf-8", newline="") as out:
        out.write(output_header)
        for part in parts:
            out.write(_body(part.result()))
            part.release()
    return None


def _parts(client):
    """How many parts positions are split into by default: PARTS_PER_THREAD for every thread
    of the client's workers, as each part is valued on one thread; as for one thread while
    no worker has joined."""
    return PARTS_PER_THREAD * max(sum(client.nthreads().values()), 1)


def _blocksize(path, blocksize, parts):
    """The bytes of a file's block: blocksize, or for AUTO the file's size in that many parts."""
    if blocksize != AUTO:
        return blocksize
    return min(max(-(-os.path.getsize(path) // parts), MIN_BLOCKSIZE), MAX_BLOCKSIZE)


def _file_texts(path, blocksize):
    """A file's header line, and its bytes in blocks that end at line ends as the CSV texts
    the module reads on the workers: the first block as it stands, each later one after the
    header, so that every row is read as `fendrel portfolio` reads it. A block with no line
    of its own (inside a line longer than the blocksize) is no text. Lines that end in CR
    alone cannot be split at their ends: such a file is one block."""
    with open(path, "rb") as file:
        header = file.readline(HEADER_BYTES)
    carriage_return = header.find(b"\r")
    if carriage_return != -1 and header[carriage_return:] != b"\r\n":
        header, blocksize = header[:carriage_return + 1], None
    _, (blocks,) = read_bytes(os.fspath(path), delimiter=b"\n", blocksize=blocksize, sample=False)
    return header, [block if index == 0 else dask.delayed(_after_header, pure=True)(header, block)
                    for index, block in enumerate(blocks)]


def _after_header(header, block):
    """A later block as CSV text of its own; an empty one stays empty."""
    return header + block if block else b""


def _frame_texts(positions, partition_rows, parts, literals):
    """A DataFrame's header, and its partitions as the CSV texts the module reads on the
    workers, each with the header, written as the in-process path writes a frame. A pandas
    frame is split into partitions of partition_rows rows, or without them into that many
    parts."""
    if isinstance(positions, pd.DataFrame):
        positions = (dd.from_pandas(positions, npartitions=parts, sort=False) if partition_rows is None
                     else dd.from_pandas(positions, chunksize=partition_rows, sort=False))
    if not isinstance(positions, dd.DataFrame):
        raise TypeError(f"positions: the path of a CSV file or a DataFrame, not {type(positions).__name__}")
    header = _book.write_book(positions._meta, literals, with_id=True)
    return header, [dask.delayed(_book.write_book, pure=True)(part, literals, with_id=True)
                    for part in positions.to_delayed()]


def _rows(text):
    """The rows of one part of the book, on the worker."""
    return _core.portfolio_rows(text)


def _value_text(text, first_number, figures):
    """The lines of `fendrel portfolio` for one part of the book, on the worker, its rows
    numbered on from those of the parts before it."""
    return _core.portfolio(text, figures, first_number, threads=1) if text else ""


def _body(text):
    """The output's lines after its header."""
    return text.partition("\n")[2]


def _table(header, texts):
    rows = csv.reader(io.StringIO(header + "".join(_body(text) for text in texts)))
    columns = next(rows)
    return pd.DataFrame(list(rows), columns=columns)
