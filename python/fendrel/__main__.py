"""python3 -m fendrel plot cashflows|price-yield NAME=VALUE ... [-o FILE]: a plot of a bond
from the shell. Values are in the command line's literal syntax; price_type is a word."""

import argparse
import sys

from . import _core, plot
from ._values import AutomationError

_PLOTS = {"cashflows": plot.cashflows, "price-yield": plot.price_yield}
_EXIT_CALL_FAILED = 1
_EXIT_USAGE = 2


def _named(word):
    name, equals, text = word.partition("=")
    if not equals or not name:
        raise ValueError(f"expected NAME=VALUE: {word}")
    return name, text if name == "price_type" else _core.parse_literal(text)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m fendrel")
    commands = parser.add_subparsers(dest="command", required=True)
    plotting = commands.add_parser("plot", help="plot a bond; without -o, show the plot")
    plotting.add_argument("kind", choices=_PLOTS)
    plotting.add_argument("arguments", nargs="*", metavar="NAME=VALUE",
                          help="Cashflow's arguments by name; price and price_type for price-yield")
    plotting.add_argument("-o", "--output", help="the image file to write (its suffix names the format)")
    args = parser.parse_args(argv)
    try:
        plot_of_kind = _PLOTS[args.kind]
        plot_of_kind(output=args.output, **dict(_named(word) for word in args.arguments))
    except AutomationError as error:
        print(error, file=sys.stderr)
        return _EXIT_CALL_FAILED
    except (TypeError, ValueError) as error:
        print(f"python3 -m fendrel: {error}", file=sys.stderr)
        return _EXIT_USAGE
    if args.output is None:
        from matplotlib import pyplot

        pyplot.show()
    return 0


if __name__ == "__main__":
    sys.exit(main())
