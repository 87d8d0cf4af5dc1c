#!/usr/bin/python3
"""value_portfolio against the command on the same book, side by side: rounds alternate
between `fendrel portfolio` on the book's file and value_portfolio on the book read with
pandas (as text, literals=True), and the medians of their wall times give the ratio of
rows per second. The machines are shared, so only the ratio of one run means something.
Then the longest the interpreter was held at a stretch while value_portfolio ran.

usage: PYTHONPATH=BUILD/python bench/python_portfolio_bench.py FENDREL BOOK.csv [ROUNDS]"""

import statistics
import subprocess
import sys
import threading
import time

import pandas as pd

import fendrel


def seconds(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def main(command, book, rounds=7):
    positions = pd.read_csv(book, dtype=str, keep_default_na=False)
    run_command = lambda: subprocess.run([command, "portfolio", "--quiet", book], stdout=subprocess.DEVNULL,
                                         check=True)
    run_module = lambda: fendrel.value_portfolio(positions, literals=True)
    command_times, module_times = [], []
    for _ in range(int(rounds)):
        command_times.append(seconds(run_command))
        module_times.append(seconds(run_module))
    command_median, module_median = statistics.median(command_times), statistics.median(module_times)
    print(f"value_portfolio against fendrel portfolio, {len(positions):,} positions, medians of {rounds} "
          f"interleaved rounds: {module_median:.2f} s against {command_median:.2f} s, "
          f"{command_median / module_median:.2f} of the command's rows per second")
    print(f"the interpreter's longest wait while value_portfolio runs on another thread: "
          f"{longest_stall(run_module) * 1000:.0f} ms")


def longest_stall(work, tick=0.001):
    """The longest time this thread waited for the interpreter between ticks while work ran
    on another thread: how long the work held the interpreter at a stretch."""
    worker = threading.Thread(target=work)
    worker.start()
    longest, last = 0.0, time.perf_counter()
    while worker.is_alive():
        time.sleep(tick)
        now = time.perf_counter()
        longest, last = max(longest, now - last - tick), now
    worker.join()
    return longest


if __name__ == "__main__":
    main(*sys.argv[1:])
