"""Whole portfolios beyond one machine: the positions split into parts (a file's lines in
blocks, a DataFrame's partitions), each read and valued on a worker by the module as
`fendrel portfolio` reads and values a file, and the results put together in the positions'
order.

    >>> from distributed import Client
    >>> import fendrel.dask
    >>> fendrel.dask.value_portfolio("book.csv", Client("tcp://10.0.0.1:8786"), output="results.csv")

Without a client a LocalCluster on this machine does the work, one worker process a
processor, started and closed for the call."""

import itertools
import os

import dask
import dask.dataframe as dd
from dask.bytes import read_bytes
import pandas as pd
from distributed import Client, LocalCluster

from . import _core, analytics
from .analytics import DEFAULT_FIGURES, figure_columns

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


def value_portfolio(positions, client=None, *, output=None, figures=DEFAULT_FIGURES, price_type="clean",
                    blocksize=AUTO, partition_rows=None, literals=False):
    """The key figures of every position, valued on the workers, one answer row per position
    row in the positions' order, as fendrel.value_portfolio gives them in-process: the same
    columns, values and dtypes.

    positions: a pandas or Dask DataFrame, read as fendrel.value_portfolio reads one (with
    literals and price_type as it takes them), its answers under its index beside the
    columns that are no words of a position; or the path of a CSV file as `fendrel
    portfolio` reads it, its answers under the id of each row (the row's number without an
    id column). With output, the CSV that `fendrel portfolio` writes for the file is written
    to the file of that path instead (cash flows, where the book has no prices), and None
    returned.
    client: a distributed.Client; by default a LocalCluster on 127.0.0.1 for this call.
    figures: the labels of the figure columns, as a list or one text parted by commas.
    blocksize: the bytes of a file's block; by default ("auto") the file's size over
    PARTS_PER_THREAD blocks for every worker thread, within MIN_BLOCKSIZE and MAX_BLOCKSIZE.
    A file whose quoted cells hold line breaks needs None, one block, as a file is split at
    any line end.
    partition_rows: the rows of a pandas DataFrame's partition; by default (None)
    PARTS_PER_THREAD partitions for every worker thread. A Dask DataFrame keeps its own."""
    if client is None:
        with LocalCluster(host="127.0.0.1", threads_per_worker=1, dashboard_address=None) as cluster, \
                Client(cluster) as local:
            return value_portfolio(positions, local, output=output, figures=figures, price_type=price_type,
                                   blocksize=blocksize, partition_rows=partition_rows, literals=literals)
    labels = figure_columns(figures)
    if not isinstance(positions, (str, os.PathLike)):
        return _value_frame(positions, client, partition_rows, figures, price_type, literals)
    header, texts = _file_texts(positions, _blocksize(positions, blocksize, _parts(client)))
    # The header's answers check the columns before any work is sent.
    no_rows = (_core.portfolio(header, labels) if output
               else analytics.answer_frame(_core.portfolio_table(header, labels)))
    texts = client.persist(texts)
    rows = client.compute([dask.delayed(_rows, pure=True)(text) for text in texts], sync=True)
    first_numbers = list(itertools.accumulate(itertools.chain([1], rows[:-1])))
    if output is None:
        parts = client.compute([dask.delayed(_value_table, pure=True)(text, first, labels)
                                for text, first in zip(texts, first_numbers)], sync=True)
        return pd.concat([no_rows, *(part for part in parts if part is not None)], ignore_index=True)
    parts = client.compute([dask.delayed(_value_text, pure=True)(text, first, labels)
                            for text, first in zip(texts, first_numbers)])
    with open(output, "w", encoding="utf-8", newline="") as out:
        out.write(no_rows)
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


def _value_frame(positions, client, partition_rows, figures, price_type, literals):
    """A DataFrame's answers, its partitions valued on the workers as value_portfolio values
    a frame in-process. A pandas frame is split into partitions of partition_rows rows, or
    without them into PARTS_PER_THREAD parts a worker thread."""
    if isinstance(positions, pd.DataFrame):
        positions = (dd.from_pandas(positions, npartitions=_parts(client), sort=False) if partition_rows is None
                     else dd.from_pandas(positions, chunksize=partition_rows, sort=False))
    if not isinstance(positions, dd.DataFrame):
        raise TypeError(f"positions: the path of a CSV file or a DataFrame, not {type(positions).__name__}")
    # The empty frame's answers check the columns before any work is sent, and are the meta.
    meta = _value_part(positions._meta, figures, price_type, literals)
    answers = positions.map_partitions(_value_part, figures, price_type, literals, meta=meta, align_dataframes=False)
    return client.compute(answers, sync=True)


def _value_part(part, figures, price_type, literals):
    """One partition's answers, on the worker, on its one thread."""
    return analytics.value_portfolio(part, figures, price_type, threads=1, literals=literals)


def _rows(text):
    """The rows of one part of the book, on the worker."""
    return _core.portfolio_rows(text)


def _value_table(text, first_number, figures):
    """The answers of one part of a file, on the worker, its rows numbered on from those of
    the parts before it; none for a part with no line of its own."""
    return analytics.answer_frame(_core.portfolio_table(text, figures, first_number, threads=1)) if text else None


def _value_text(text, first_number, figures):
    """The lines of `fendrel portfolio` for one part of the book, on the worker, its rows
    numbered on from those of the parts before it."""
    return _core.portfolio(text, figures, first_number, threads=1) if text else ""


def _body(text):
    """The output's lines after its header."""
    return text.partition("\n")[2]
