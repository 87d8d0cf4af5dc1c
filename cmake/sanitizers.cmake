# The sanitizer build: AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
# on every target, stopping at the first fault. Meant for clang; GCC takes the same flags.
option(FENDREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(FENDREL_SANITIZE)
  set(FENDREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${FENDREL_SANITIZER_FLAGS} -g)
  add_link_options(${FENDREL_SANITIZER_FLAGS})
  # A sanitizer report ends the process with an abort, so that it cannot pass for the
  # command's exit status 1 (a failed call). CTest reads this file before it runs the
  # tests, which inherit its environment; options set by hand win.
  set(environment ${CMAKE_BINARY_DIR}/sanitizer_environment.cmake)
  file(WRITE ${environment} [=[
if(NOT DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1")
endif()
if(NOT DEFINED ENV{UBSAN_OPTIONS})
  set(ENV{UBSAN_OPTIONS} "abort_on_error=1:print_stacktrace=1")
endif()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment})
endif()
