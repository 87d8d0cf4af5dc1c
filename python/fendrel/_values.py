"""The values a call takes and gives beside Python's own, and how a call fails."""


class _Sentinel:
    """A variant with no Python counterpart: Empty, or Missing (an omitted argument)."""

    __slots__ = ("_name",)

    def __init__(self, name):
        self._name = name

    def __repr__(self):
        return f"fendrel.{self._name}"

    def __reduce__(self):
        return self._name


Empty = _Sentinel("Empty")
Missing = _Sentinel("Missing")


class Typed:
    """A value of one variant kind exactly, as the literals i2:, i4:, r4:, r8:, date: and
    error: of the command line give it."""

    __slots__ = ("value",)
    kind = None

    def __init__(self, value):
        self.value = value

    def __repr__(self):
        return f"fendrel.{type(self).__name__}({self.value!r})"

    def __eq__(self, other):
        return type(self) is type(other) and self.value == other.value

    def __hash__(self):
        return hash((type(self), self.value))


def _typed(name, kind, doc):
    return type(name, (Typed,), {"__slots__": (), "kind": kind, "__doc__": doc})


I2 = _typed("I2", "I2", "A 16-bit integer.")
I4 = _typed("I4", "I4", "A 32-bit integer.")
R4 = _typed("R4", "R4", "A single-precision number.")
R8 = _typed("R8", "R8", "A double-precision number.")
Date = _typed("Date", "Date", "A serial date: days from 1899-12-30, the time of day as the fraction.")
ErrorValue = _typed("ErrorValue", "Error", "An error value: a status code as a variant, not a failure.")


class Array(list):
    """An array with its bounds: nested lists, the first index outermost, and lbound and
    ubound, one per dimension. Without ubound the lists' lengths give it."""

    def __init__(self, items, lbound, ubound=None):
        super().__init__(items)
        self.lbound = tuple(lbound)
        self.ubound = tuple(ubound) if ubound is not None else _upper_bounds(self, self.lbound)

    def __repr__(self):
        return f"fendrel.Array({list(self)!r}, lbound={self.lbound!r}, ubound={self.ubound!r})"


def _upper_bounds(items, lbound):
    upper = []
    for lower in lbound:
        upper.append(lower + len(items) - 1)
        items = items[0] if items else []
    return tuple(upper)


class Ref:
    """A variable passed by reference: after the call, value holds what the method stored
    into it, as an automation client's variable would. Ref() starts as a missing argument."""

    __slots__ = ("value",)

    def __init__(self, value=Missing):
        self.value = value

    def __repr__(self):
        return f"fendrel.Ref({self.value!r})"


class AutomationError(Exception):
    """A failed call: the automation error number and its description."""

    __module__ = "fendrel"

    def __init__(self, number, description):
        super().__init__(number, description)
        self.number = number
        self.description = description

    def __str__(self):
        return f"error {self.number}: {self.description}"


class MessageWarning(UserWarning):
    """A message the engine shows during a call."""

    __module__ = "fendrel"


class HintWarning(UserWarning):
    """What the command says beside a call that went through with an argument a person most
    likely meant otherwise: cpy=2.5, a rate written as a fraction of one, settlement not
    before maturity."""

    __module__ = "fendrel"
