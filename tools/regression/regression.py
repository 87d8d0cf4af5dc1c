#!/usr/bin/python3
"""Regression recorder: generated calls of all nine methods, answered by one fendrel
binary and compared byte for byte with another's answers.

    regression.py generate --seed S --count N > calls.jsonl
    regression.py record [--runner "qemu-i386 -L /usr/i686-linux-gnu"] BINARY calls.jsonl > answers.jsonl
    regression.py compare calls.jsonl answers-before.jsonl answers-after.jsonl

The calls are batch requests; the answers are the full JSON responses (result or error,
every argument after the call, messages). Calls come from a fixed seed, so a corpus can
be made again anywhere; the answers are what a given binary said. A differing answer
shows which figures differ and by how many units in the last place (ulps); any differing
answer makes compare fail.
"""
import argparse
import json
import random
import shlex
import struct
import subprocess
import sys


def date(serial):
    return {"vt": "Date", "value": serial}


class Generator:
    """Calls that reach deep into the engine: bonds of every type and rule with key-ratio
    requests, cash-flow arrays for the key ratios, the date methods, and now and then a
    value of an odd kind in any argument."""

    def __init__(self, seed):
        self.rnd = random.Random(seed)

    def serial(self, low=30000, high=50000):
        return self.rnd.randint(low, high)

    def rate(self):
        return self.rnd.choice([0, 2.5, 3, 4.75, 5, 6.125, 8, 10, 12.5, round(self.rnd.uniform(-1, 20), 6)])

    def odd_value(self):
        r = self.rnd
        return r.choice([
            {"vt": "Empty"}, None, True, False, "eom", "same", "5.25", "2001-03-01", "text",
            {"vt": "Error", "value": -2147352572}, {"vt": "Error", "value": 5},
            {"vt": "I4", "value": r.randint(-70000, 70000)}, {"vt": "R4", "value": 0.25},
            {"vt": "R8", "value": r.choice([0.5, -1e300, 1e300, 1e-310])}, r.randint(-32768, 32767),
            date(r.choice([-657434, 0, 999, 1000, 2958465])), [], [1, 2, 3], [[1, 2], [3, 4]],
        ])

    def request_row(self):
        r = self.rnd
        if r.random() < 0.05:
            return [[round(r.uniform(0, 10), 4), r.choice([0, 1]), date(self.serial()), 99]]
        driving = r.choice([0, 1, 2, 3, 4, 5, 7, 7, 7, 8, 8, 6, 9, -1])
        if driving in (0, 1, 2, 3):
            value = round(r.uniform(-2, 25), 6)
        elif driving in (4, 5):
            value = round(r.uniform(0.5, 20), 6)
        else:
            value = r.choice([round(r.uniform(20, 160), 6), round(r.uniform(80, 120), 6), 100, 0.001, 1e6])
        row = [value, driving, r.choice([False, True, 0, 1])]
        if r.random() < 0.3:
            row += [round(r.uniform(0, 8), 4), round(r.uniform(0, 8), 4)]
        row += [r.choice(list(range(18)) + [7.4, 18, 27]) for _ in range(r.randint(1, 6))]
        return [row]

    def cashflow(self):
        r = self.rnd
        settlement = self.serial()
        maturity = settlement + r.randint(-100, 40 * 365)
        if r.random() < 0.1:  # a month end, the February cap among them
            maturity = settlement + r.randint(30, 3000)
            maturity -= maturity % 30
        named = {"settlement": date(settlement), "maturity": date(maturity),
                 "btype": r.choice([0, 1, 1, 1, 2, 3, 5, 4]), "cpy": r.choice([1, 2, 2, 4, 12])}
        named["fst_rate"] = self.rate() if r.random() < 0.9 else [
            [date(self.serial()), self.rate()] for _ in range(r.randint(1, 4))]
        options = [
            ("sub_rates", self.rate, 0.1), ("n_marg", lambda: round(r.uniform(-1, 3), 4), 0.1),
            ("red_price", lambda: r.choice([100, 101.5, 99]), 0.1),
            ("cal_conv", lambda: r.randrange(10) + 10 * r.choice([0, 0, 1, 2, 4]), 0.6),
            ("xd_date", lambda: r.choice([7, 14, self.serial()]), 0.1),
            ("x_red", lambda: date(settlement - r.randint(0, 100)), 0.05),
            ("is_imm", lambda: r.choice([True, False]), 0.05),
            ("cal_acc_only", lambda: r.choice([True, False]), 0.2),
            ("drate", self.request_row, 0.5),
            ("face_val", lambda: r.choice([100, 1000, 1e6, 1e12, 0]), 0.1),
            ("fst_red", lambda: date(settlement + r.randint(0, 3000)), 0.05),
            ("last_red", lambda: date(maturity - r.randint(0, 1000)), 0.05),
            ("b_day_adj", lambda: r.choice([True, False]), 0.2),
            ("sat_sun", lambda: r.randint(0, 3), 0.1),
            ("pre_pmt", lambda: [[date(settlement + 180), round(r.uniform(0, 50), 4), 100]], 0.05),
            ("bus_day_con", lambda: r.randint(0, 5), 0.1),
            ("Adj_pmts", lambda: r.choice([True, False]), 0.1),
            ("eq_coup", lambda: r.choice([True, False]), 0.1),
            ("eom_con", lambda: r.choice(["eom", "same", "x"]), 0.1),
            ("f_hol", lambda: [[12, 25], [1, 1]], 0.05),
            ("v_hol", lambda: [date(settlement + 200)], 0.05),
            ("sp", lambda: named["cpy"] * r.choice([1, 2]), 0.05),
            ("prev_d", lambda: date(settlement - r.randint(0, 200)), 0.05),
            ("next_d", lambda: date(settlement + r.randint(0, 200)), 0.05),
        ]
        for name, value, probability in options:
            if r.random() < probability:
                named[name] = value()
        return {"method": "Cashflow", "named": named}

    def key_ratios(self):
        r = self.rnd
        settlement = self.serial()
        rows = [[date(settlement), {"vt": "Empty"}, -round(r.uniform(0, 3), 6)]]
        payment = settlement + r.randint(1, 200)
        for _ in range(r.randint(1, 30)):
            rows.append([date(payment), 0, round(r.uniform(0, 8), 6)])
            payment += r.choice([91, 182, 365])
        rows[-1][1] = 100
        return {"method": "KXCf_keyratios",
                "args": [rows, r.choice([100, 101]), self.request_row(), r.randint(0, 6), r.choice([1, 2, 4])]}

    def date_method(self):
        r = self.rnd
        method, count = r.choice([("KXNext_pay_date", 7), ("KXPrevious_pay_date", 7), ("KXDay_count_fraction", 6),
                                  ("KXAddmonth", 6), ("KXNumber_of_days", 3), ("KXBusiness_day", 7),
                                  ("KXAdd_days", 3)])
        args = [date(self.serial()), date(self.serial())] if method != "KXAddmonth" else [
            date(self.serial()), r.randint(-240, 240)]
        args += [r.choice([0, 1, 2, 3, 4, 5, 6, 12, True, "eom", None, 1.5]) for _ in range(r.randint(0, count - 2))]
        return {"method": method, "args": args}

    def call(self):
        r = self.rnd
        pick = r.random()
        call = self.cashflow() if pick < 0.6 else self.key_ratios() if pick < 0.8 else self.date_method()
        if r.random() < 0.1:  # an odd kind in one argument
            if "named" in call:
                call["named"][r.choice(list(call["named"]))] = self.odd_value()
            else:
                call["args"][r.randrange(len(call["args"]))] = self.odd_value()
        return call


def generate(args):
    generator = Generator(args.seed)
    for _ in range(args.count):
        print(json.dumps(generator.call(), separators=(",", ":")))


def record(args):
    with open(args.calls, "rb") as calls:
        answers = subprocess.run(shlex.split(args.runner) + [args.binary, "batch"], stdin=calls,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    sys.stdout.buffer.write(answers)


def ordered(x, single):
    """The position of a finite number among the numbers of its format: neighbours are 1 apart."""
    bits = struct.unpack("<i", struct.pack("<f", x))[0] if single else struct.unpack("<q", struct.pack("<d", x))[0]
    return bits if bits >= 0 else -(bits & (0x7FFFFFFF if single else 0x7FFFFFFFFFFFFFFF))


def figure_differences(a, b, path="answer"):
    """(path, a, b, ulps) for each figure that differs; ulps is None where the two differ in
    anything but the value of a figure of the same kind."""
    if isinstance(a, dict) and isinstance(b, dict) and a.get("vt") in ("R8", "R4", "Date") and a.get("vt") == b.get("vt"):
        if a["value"] != b["value"]:
            yield path, a["value"], b["value"], abs(ordered(a["value"], a["vt"] == "R4")
                                                    - ordered(b["value"], b["vt"] == "R4"))
    elif isinstance(a, float) and isinstance(b, float):  # a labelled figure, a double
        if a != b:
            yield path, a, b, abs(ordered(a, False) - ordered(b, False))
    elif isinstance(a, dict) and isinstance(b, dict) and a.keys() == b.keys():
        for key in a:
            if key != "text":  # a date's text follows its value
                yield from figure_differences(a[key], b[key], f"{path}.{key}")
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            yield from figure_differences(x, y, f"{path}[{i}]")
    elif a != b:
        yield path, a, b, None


def compare(args):
    calls = open(args.calls, encoding="utf-8").read().splitlines()
    before = open(args.before, encoding="utf-8").read().splitlines()
    after = open(args.after, encoding="utf-8").read().splitlines()
    if not len(calls) == len(before) == len(after):
        sys.exit(f"answer counts differ: {len(calls)} calls, {len(before)} and {len(after)} answers")
    differing = [i for i in range(len(calls)) if before[i] != after[i]]
    ulp_counts = {}
    for shown, i in enumerate(differing):
        differences = list(figure_differences(json.loads(before[i]), json.loads(after[i])))
        for _, _, _, ulps in differences:
            if ulps is not None:  # counted by powers of two: 1, 2-3, 4-7, ...
                ulp_counts[ulps.bit_length()] = ulp_counts.get(ulps.bit_length(), 0) + 1
        if shown < args.show:
            print(f"call {i + 1}: {calls[i]}\n  before: {before[i]}\n  after:  {after[i]}")
            for path, x, y, ulps in differences:
                print(f"  {path}: {json.dumps(x)} / {json.dumps(y)}" + ("" if ulps is None else f", {ulps} ulp"))
    print(f"{len(calls)} calls, {len(differing)} answers differ")
    for bits in sorted(ulp_counts):
        low, high = 1 << (bits - 1), (1 << bits) - 1
        print(f"  figures {low}{'' if low == high else f'-{high}'} ulp apart: {ulp_counts[bits]}")
    sys.exit(1 if differing else 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    g = commands.add_parser("generate", help="print generated calls")
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--count", type=int, default=20000)
    g.set_defaults(run=generate)
    r = commands.add_parser("record", help="answer the calls with one binary")
    r.add_argument("--runner", default="", help="a command that runs the binary, such as an emulator")
    r.add_argument("binary")
    r.add_argument("calls")
    r.set_defaults(run=record)
    c = commands.add_parser("compare", help="compare two recordings, byte for byte")
    c.add_argument("calls")
    c.add_argument("before")
    c.add_argument("after")
    c.add_argument("--show", type=int, default=10, help="differing calls to print")
    c.set_defaults(run=compare)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
