# The warnings every target of the project compiles with, as a target to link privately:
# fendrel_warnings. With FENDREL_WERROR on (as make test sets it) a warning fails the build.
# Clang's -Wconversion also warns of every signed index into a container; GCC's does not,
# and the two compilers keep the same set.
option(FENDREL_WERROR "Treat warnings as errors" OFF)
add_library(fendrel_warnings INTERFACE)
target_compile_options(fendrel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                  $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>
                                                  $<$<BOOL:${FENDREL_WERROR}>:-Werror>)
