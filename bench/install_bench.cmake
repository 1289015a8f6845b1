# The install benchmark: a first installation of the platform servers on stand-in archives of about
# 300 MB in 10,000 files (install_payload_gen, packed here), carried as the program's resources with
# the full package's configuration. The archives and the program are built only on request
# (scripts/run-bench.sh); the benchmark's code compiles with every build.
set(_ib ${CMAKE_CURRENT_BINARY_DIR}/install_bench)
file(MAKE_DIRECTORY ${_ib})
find_program(INSTALL_BENCH_HOST_CXX NAMES g++ c++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(_ib_gen ${_ib}/install_payload_gen${CMAKE_HOST_EXECUTABLE_SUFFIX})
add_custom_command(
  OUTPUT ${_ib_gen}
  COMMAND ${INSTALL_BENCH_HOST_CXX} -std=c++17 -O2 -o ${_ib_gen} ${CMAKE_CURRENT_SOURCE_DIR}/InstallPayloadGen.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/InstallPayloadGen.cpp
  COMMENT "Building the install benchmark's payload generator")

set(_ib_names PostgreSQL11.8 SYS WebService StreamingGateway ThirdPluginServer extendeddeviceaccessserver
              QuavServer TuvoAgent)
set(_ib_ids 240 282 246 244 284 283 241 238)
string(JOIN " " _ib_names_sh ${_ib_names})
set(_ib_archives)
foreach(_name ${_ib_names})
  list(APPEND _ib_archives ${_ib}/${_name}.7z)
endforeach()
add_custom_command(
  OUTPUT ${_ib_archives}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_ib}/payload
  COMMAND ${_ib_gen} ${_ib}/payload
  COMMAND sh -c "for n in ${_ib_names_sh}; do rm -f $n.7z && (cd payload/$n && ${SEVENZIP_HOST} a -t7z -mx1 -bd -bso0 ../../$n.7z .) || exit 1; done"
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_ib}/payload
  WORKING_DIRECTORY ${_ib}
  DEPENDS ${_ib_gen}
  COMMENT "Making the install benchmark's archives (about 300 MB, 10,000 files)"
  VERBATIM)
add_custom_target(install_bench_archives DEPENDS ${_ib_archives})

setup_config_rc(install_bench ${PROJECT_SOURCE_DIR}/InstallPackage/setup/res/config/full _ib_config_rc)
set(_ib_rc "#include \"${_ib_config_rc}\"\n326 EXE \"${SEVENZIP_EXE}\"\n")
foreach(_name _id IN ZIP_LISTS _ib_names _ib_ids)
  string(APPEND _ib_rc "${_id} ZIP \"${_ib}/${_name}.7z\"\n")
endforeach()
file(CONFIGURE OUTPUT ${_ib}/install_bench.rc CONTENT "${_ib_rc}")

add_library(install_bench_code OBJECT InstallBench.cpp)
target_link_libraries(install_bench_code PRIVATE setup_engine)
add_executable(install_bench EXCLUDE_FROM_ALL $<TARGET_OBJECTS:install_bench_code> ${_ib}/install_bench.rc)
set_source_files_properties(${_ib}/install_bench.rc PROPERTIES
  OBJECT_DEPENDS "${_ib_archives};${_ib_config_rc_FILES};${SEVENZIP_EXE}")
target_link_libraries(install_bench PRIVATE setup_engine)
add_dependencies(install_bench setup_config_resources install_bench_archives)
