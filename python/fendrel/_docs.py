"""The documentation of the class's methods, from the engine's dispatch table and its table
of meanings: their docstrings, signatures and type stub."""

import inspect
import textwrap

from ._values import Missing

_TYPE_TEXTS = {"variant": "any value", "date": "a date", "i2": "a 16-bit integer"}
_WIDTH = 88


def method_docstring(method):
    """The docstring of a method of the dispatch table: what it does and returns, then its
    parameters in order, each with its type, passing, whether it may be left out, its unit,
    what it means and the codes it takes."""
    lines = [
        f"{method['description']}.",
        "",
        *_wrapped(f"Result: {method['result']}.", ""),
        "",
        *_wrapped(f"{method['name']} has dispatch id {method['dispid']:#x}. Arguments go by position or by "
                  "name; one left out is a missing argument. A by-reference argument passed as fendrel.Ref(x) "
                  "holds afterwards what the method stored.", ""),
        "",
        "Parameters:",
    ]
    for param in method["params"]:
        passing = "by value" if param["by_value"] else "by reference"
        need = "optional" if param["optional"] else "required"
        lines.append(f"    {param['name']}: {_TYPE_TEXTS[param['type']]}, {passing}, {need}; unit: {param['unit']}")
        lines += _wrapped(param["description"], "        ")
        if param["codes"] is not None:
            lines += _code_lines(param["codes"], "            ")
    return "\n".join(lines)


def _code_lines(table, indent):
    """A code table's values, each with its meaning and label, and its note."""
    lines = []
    for code in table["values"]:
        label = f" ({code['label']})" if code["label"] else ""
        lines += _wrapped(f"{code['value']}: {code['meaning']}{label}", indent, "    ")
    if table["note"]:
        lines += _wrapped(table["note"], indent)
    return lines


def _wrapped(text, indent, hanging=""):
    """The text in lines of at most _WIDTH characters, the first indented by indent, the
    others by indent and hanging."""
    return textwrap.wrap(text, _WIDTH, initial_indent=indent, subsequent_indent=indent + hanging,
                         break_long_words=False, break_on_hyphens=False)


def method_signature(method):
    """The signature help() shows: self, then the parameters, the optional ones Missing."""
    params = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    for param in method["params"]:
        default = Missing if param["optional"] else inspect.Parameter.empty
        params.append(inspect.Parameter(param["name"], inspect.Parameter.POSITIONAL_OR_KEYWORD, default=default))
    return inspect.Signature(params)


def stub_text(methods):
    """The type stub of the module that holds the class, for editors and type checkers."""
    lines = [
        '"""The class fendrel and its nine methods (generated from the dispatch table and the table of meanings)."""',
        "",
        "from typing import Any",
        "",
        "class Fendrel:",
    ]
    for method in methods:
        params = ", ".join(["self"] + [p["name"] + (": Any = ..." if p["optional"] else ": Any") for p in method["params"]])
        doc = textwrap.indent(f'"""{method_docstring(method)}"""', "        ")
        lines += [f"    def {method['name']}({params}) -> Any:", doc, "        ..."]
    return "\n".join(lines) + "\n"


def write_stub(path):
    """Writes the type stub of the class to path."""
    from . import _core

    with open(path, "w", encoding="utf-8") as stub:
        stub.write(stub_text(_core.methods()))
