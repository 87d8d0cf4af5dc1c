"""fendrel: cash flows of bond holdings and their key figures, from the engine itself.

fendrel.Fendrel() is the class with its nine methods; cashflows, key_figures and
value_portfolio hold bonds as pandas tables; fendrel.plot draws them; call_json makes one
request of the command's batch in-process."""

import json

from . import _core
from ._values import (Array, AutomationError, Date, Empty, ErrorValue, HintWarning, I2, I4, MessageWarning, Missing,
                      R4, R8, Ref, Typed)
from .analytics import DEFAULT_FIGURES, ERROR_COLUMNS, cashflows, key_figures, value_portfolio
from .codes import BondType, BusinessDay, Calendar, DayCount, DrivingType, Market, ReturnType, Weekend
from .automation import Fendrel
from . import plot

__version__ = _core.__version__


def call_json(request):
    """One request of `fendrel batch` in-process: the same dict in, the same dict out,
    {"invalid": reason} included."""
    return json.loads(_core.batch_answer(json.dumps(request)))


def variant_json(value):
    """The variant a Python value passes as, in its JSON form as `fendrel batch` writes it:
    fendrel.variant_json(5) == {"vt": "I2", "value": 5}."""
    return json.loads(_core.variant_json(value))


def from_variant_json(form):
    """The Python value a call returns for a variant given in its JSON form."""
    return _core.json_variant(json.dumps(form))
