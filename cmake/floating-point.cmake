# Each floating-point operation rounds once, as written, in every target of the builds that
# include this file (the project and the automation server's): no multiply and add
# contracted into one fused operation, which GCC does by default wherever the processor has
# one (every ARM64, x86-64 built for FMA) and clang within a statement, and which would move
# answers in their last bits from one target to another.
add_compile_options(-ffp-contract=off)
