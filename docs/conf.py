"""The fendrel documentation site: make docs builds it into build/docs/html.

The build needs the command and the Python module of a build folder: FENDREL_COMMAND names
the command, PYTHONPATH holds the module (make docs sets both). The reference of methods,
parameters and codes is written from the command's own table of meanings at every build,
so that it cannot drift from the program."""

import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent / "_ext"))

project = "fendrel"
author = "the fendrel developers"
copyright = "the fendrel developers"

extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "matplotlib.sphinxext.plot_directive",
    "mathml",
]
html_math_renderer = "mathml"
myst_enable_extensions = ["dollarmath", "colon_fence", "deflist"]
myst_heading_anchors = 3
source_suffix = {".md": "markdown"}
exclude_patterns = ["_build", "README.md"]
templates_path = []

html_theme = "furo"
html_title = "fendrel"
html_static_path = ["_static"]
html_css_files = ["site.css"]

# Type hints stay in the signatures, where they read as written; links to the types of
# other libraries (pandas, numpy) would need their inventories, which a build without
# network cannot fetch.
autodoc_typehints = "signature"
# The docstrings quote code between single backquotes, as the command's help does.
default_role = "literal"
autodoc_member_order = "bysource"

plot_html_show_source_link = False
plot_html_show_formats = False
plot_formats = [("png", 100)]

DOCS = pathlib.Path(__file__).parent
GENERATED = DOCS / "reference" / "_generated"


def fendrel_command():
    command = os.environ.get("FENDREL_COMMAND")
    if not command:
        raise RuntimeError("FENDREL_COMMAND names the fendrel command whose reference the site shows (make docs sets it)")
    return command


def write_if_changed(path, text):
    """Sphinx rebuilds a page whose file changed; an unchanged reference keeps its pages."""
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def reference_pages(markdown):
    """The methods and the codes of `fendrel help --markdown`, each a page of its own: its two
    ### sections become the pages, their #### sections the pages' ## sections."""
    methods, codes = markdown.split("### Codes\n", 1)
    methods = methods.removeprefix("### Methods\n")
    lift = lambda text: "\n".join(line[2:] if line.startswith("####") else line for line in text.splitlines()) + "\n"
    return {
        "methods.md": "# Methods and parameters\n\n"
                      "What each of the nine methods takes and returns, made from the table of meanings.\n" + lift(methods),
        "codes.md": "# Codes\n\n"
                    "The code tables with their values, labels and meanings, made from the table of meanings.\n" + lift(codes),
    }


def generate_reference(app, config):
    markdown = subprocess.run([fendrel_command(), "help", "--markdown"], check=True, capture_output=True,
                              text=True).stdout
    GENERATED.mkdir(exist_ok=True)
    for name, text in reference_pages(markdown).items():
        write_if_changed(GENERATED / name, text)


def methods_as_help_shows_them(app, what, name, obj, options, lines):
    """The nine methods' docstrings are the text that help() prints, laid out for a terminal
    from the table of meanings; the site shows them as they are."""
    if what == "method" and name.startswith("fendrel.Fendrel."):
        lines[:] = ["::", ""] + ["    " + line for line in lines] + [""]


def setup(app):
    app.connect("config-inited", generate_reference)
    app.connect("autodoc-process-docstring", methods_as_help_shows_them)
