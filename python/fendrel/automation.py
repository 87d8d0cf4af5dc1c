"""The class fendrel with its nine methods, each a late-bound call through the engine's
dispatch table, as an automation client makes it."""

import warnings

from . import _core
from ._docs import method_docstring, method_signature
from ._values import AutomationError, MessageWarning


def _result(outcome):
    """The result of a call's outcome (result, error, messages): its messages warned as
    MessageWarning, its error raised as AutomationError."""
    result, error, messages = outcome
    for text in messages:
        warnings.warn(text, MessageWarning, stacklevel=3)
    if error is not None:
        raise AutomationError(*error)
    return result


def _method(entry):
    name = entry["name"]

    def method(self, *args, **kwargs):
        return _result(_core.call(name, args, kwargs))

    method.__name__ = name
    method.__qualname__ = f"Fendrel.{name}"
    method.__doc__ = method_docstring(entry)
    method.__signature__ = method_signature(entry)
    return method


class Fendrel:
    """The class fendrel: Cashflow and the eight KX methods. Python values map to variants
    as the command line's literals do, results come back as Python values; a failed call
    raises fendrel.AutomationError, messages are warnings of fendrel.MessageWarning."""

    __slots__ = ()


for _entry in _core.methods():
    setattr(Fendrel, _entry["name"], _method(_entry))
del _entry
