# The warnings every target of the project compiles with, as a target to link privately:
# fendrel_warnings. With FENDREL_WERROR on (as make test sets it) a warning fails the build.
option(FENDREL_WERROR "Treat warnings as errors" OFF)
add_library(fendrel_warnings INTERFACE)
target_compile_options(fendrel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                  $<$<BOOL:${FENDREL_WERROR}>:-Werror>)
