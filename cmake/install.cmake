# Installation: the library as fendrel::core, its public headers, the command with its
# manual page and bash completion when it is built, and a package configuration, so that
# another project finds it with find_package(fendrel). Each part is a component, a package
# of its own (cmake/package.cmake): command, dev, and python (python/CMakeLists.txt).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FENDREL_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/fendrel)
set_target_properties(fendrel_core PROPERTIES EXPORT_NAME core)
install(TARGETS fendrel_core EXPORT fendrel_targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY include/fendrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(FENDREL_BUILD_TOOLS)
  install(TARGETS fendrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT command)
  install(FILES tools/fendrel/completion.bash RENAME fendrel
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT command)
  if(HELP2MAN)
    install(FILES ${PROJECT_BINARY_DIR}/fendrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
  endif()
endif()
install(EXPORT fendrel_targets NAMESPACE fendrel:: FILE fendrelTargets.cmake DESTINATION ${FENDREL_CONFIG_DIR}
        COMPONENT dev)

configure_package_config_file(cmake/fendrelConfig.cmake.in ${PROJECT_BINARY_DIR}/fendrelConfig.cmake
                              INSTALL_DESTINATION ${FENDREL_CONFIG_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fendrelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fendrelConfig.cmake ${PROJECT_BINARY_DIR}/fendrelConfigVersion.cmake
        DESTINATION ${FENDREL_CONFIG_DIR} COMPONENT dev)
