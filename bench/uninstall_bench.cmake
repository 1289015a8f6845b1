# The uninstall benchmark: the platform servers installed from the full test package and removed, by the
# engine and directly. The program carries the full package's configuration and the full test payload
# (fixture_payload); it is built only on request (scripts/run-bench.sh); its code compiles with every build.
add_library(uninstall_bench_code OBJECT UninstallBench.cpp)
target_link_libraries(uninstall_bench_code PRIVATE setup_engine)
if(NOT COMMAND fixture_payload)
  message(STATUS "uninstall_bench: not built (it needs the test payload, INSTALLPACKAGE_TESTS)")
  return()
endif()

set(_ub ${CMAKE_CURRENT_BINARY_DIR}/uninstall_bench)
file(MAKE_DIRECTORY ${_ub})
setup_config_rc(uninstall_bench ${PROJECT_SOURCE_DIR}/InstallPackage/setup/res/config/full _ub_config_rc)
file(CONFIGURE OUTPUT ${_ub}/uninstall_bench.rc CONTENT "#include \"${_ub_config_rc}\"\n326 EXE \"${SEVENZIP_EXE}\"\n")
add_executable(uninstall_bench EXCLUDE_FROM_ALL $<TARGET_OBJECTS:uninstall_bench_code> ${_ub}/uninstall_bench.rc)
set_source_files_properties(${_ub}/uninstall_bench.rc PROPERTIES
  OBJECT_DEPENDS "${_ub_config_rc_FILES};${SEVENZIP_EXE}")
target_link_libraries(uninstall_bench PRIVATE setup_engine)
add_dependencies(uninstall_bench setup_config_resources)
fixture_payload(uninstall_bench full)
