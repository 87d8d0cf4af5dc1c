# The engine, fendrel_core: the value type, the six subsystems and the class with its
# dispatch table, standard library only. Defined once here for the project and for the
# automation server's own build (windows/), which includes this file with FENDREL_ROOT set.
include(${FENDREL_ROOT}/cmake/warnings.cmake)
include(${FENDREL_ROOT}/cmake/floating-point.cmake)
file(GLOB_RECURSE FENDREL_CORE_SOURCES CONFIGURE_DEPENDS ${FENDREL_ROOT}/src/*.cpp)
add_library(fendrel_core STATIC ${FENDREL_CORE_SOURCES})
target_include_directories(fendrel_core PUBLIC $<BUILD_INTERFACE:${FENDREL_ROOT}/include> $<INSTALL_INTERFACE:include>
                                        PRIVATE ${FENDREL_ROOT}/src)
target_compile_features(fendrel_core PUBLIC cxx_std_20)
target_link_libraries(fendrel_core PRIVATE $<BUILD_INTERFACE:fendrel_warnings>)
