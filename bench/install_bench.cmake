# The install benchmark: a first installation of the platform servers on the full test package's
# stand-in archives, each made heavy with generated bulk (install_payload_gen: about 300 MB in 10,000
# files over the eight archives of the platform servers), carried as the program's resources with
# the full package's configuration and the rest of the full test payload (fixture_payload). The
# stand-in programs and scripts of each archive stay in it, so that the engine's run is a complete
# installation: every component's steps find what they run. The archives and the program are built
# only on request (scripts/run-bench.sh); the benchmark's code compiles with every build.
add_library(install_bench_code OBJECT InstallBench.cpp)
target_link_libraries(install_bench_code PRIVATE setup_engine)
if(NOT COMMAND fixture_payload)
  message(STATUS "install_bench: not built (it needs the test payload, INSTALLPACKAGE_TESTS)")
  return()
endif()

set(_ib ${CMAKE_CURRENT_BINARY_DIR}/install_bench)
file(MAKE_DIRECTORY ${_ib})
find_program(INSTALL_BENCH_HOST_CXX NAMES g++ c++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(_ib_gen ${_ib}/install_payload_gen${CMAKE_HOST_EXECUTABLE_SUFFIX})
add_custom_command(
  OUTPUT ${_ib_gen}
  COMMAND ${INSTALL_BENCH_HOST_CXX} -std=c++17 -O2 -o ${_ib_gen} ${CMAKE_CURRENT_SOURCE_DIR}/InstallPayloadGen.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/InstallPayloadGen.cpp
  COMMENT "Building the install benchmark's payload generator")

# The archives of the platform servers (ZIP resource numbers); their names are the test payload's.
set(_ib_ids 240 282 246 244 284 283 241 238)
set(_ib_names)
foreach(_row ${FIXTURE_ARCHIVES})
  string(REPLACE ":" ";" _row ${_row})
  list(GET _row 0 _id)
  list(GET _row 1 _name)
  if(_id IN_LIST _ib_ids)
    list(APPEND _ib_names ${_name})
  endif()
endforeach()
string(JOIN " " _ib_names_sh ${_ib_names})
set(_ib_archives)
set(_ib_fixtures)
foreach(_name ${_ib_names})
  list(APPEND _ib_archives ${_ib}/${_name}.7z)
  list(APPEND _ib_fixtures ${FIXTURE_PAYLOAD_DIR}/${_name}.7z)
endforeach()
# Each archive: the test payload's archive as it is, with the generated bulk added to it (its own
# folders, lib<n>, which no stand-in archive uses).
add_custom_command(
  OUTPUT ${_ib_archives}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_ib}/payload
  COMMAND ${_ib_gen} ${_ib}/payload
  COMMAND sh -c "for n in ${_ib_names_sh}; do cp -f '${FIXTURE_PAYLOAD_DIR}'/$n.7z $n.7z && (cd payload/$n && ${SEVENZIP_HOST} a -t7z -mx1 -bd -bso0 ../../$n.7z .) || exit 1; done"
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_ib}/payload
  WORKING_DIRECTORY ${_ib}
  DEPENDS ${_ib_gen} ${_ib_fixtures}
  COMMENT "Making the install benchmark's archives (the test payload's and about 300 MB, 10,000 files)"
  VERBATIM)
add_custom_target(install_bench_archives DEPENDS ${_ib_archives})
add_dependencies(install_bench_archives fixture_archives)

setup_config_rc(install_bench ${PROJECT_SOURCE_DIR}/InstallPackage/setup/res/config/full _ib_config_rc)
file(CONFIGURE OUTPUT ${_ib}/install_bench.rc CONTENT "#include \"${_ib_config_rc}\"\n326 EXE \"${SEVENZIP_EXE}\"\n")

add_executable(install_bench EXCLUDE_FROM_ALL $<TARGET_OBJECTS:install_bench_code> ${_ib}/install_bench.rc)
set_source_files_properties(${_ib}/install_bench.rc PROPERTIES
  OBJECT_DEPENDS "${_ib_config_rc_FILES};${SEVENZIP_EXE}")
target_link_libraries(install_bench PRIVATE setup_engine)
add_dependencies(install_bench setup_config_resources install_bench_archives)
fixture_payload(install_bench full REPLACED ${_ib} ${_ib_ids})
