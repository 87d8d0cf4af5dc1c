"""Formulas as MathML, which browsers draw themselves: the site needs no script from a
network and no TeX installation to show them. The TeX of each formula is turned into
MathML by docutils at build time."""

from docutils import nodes
from docutils.utils.math import latex2mathml


def visit_inline_math(translator, node):
    translator.body.append(latex2mathml.tex2mathml(node.astext(), inline=True))
    raise nodes.SkipNode


def visit_display_math(translator, node):
    translator.body.append('<div class="math">' + latex2mathml.tex2mathml(node.astext(), inline=False) + "</div>\n")
    raise nodes.SkipNode


def setup(app):
    app.add_html_math_renderer("mathml", (visit_inline_math, None), (visit_display_math, None))
    return {"parallel_read_safe": True, "parallel_write_safe": True}
