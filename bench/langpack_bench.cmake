# The language-pack benchmark: a synthetic payload of 2,000 text files (about 40 MB) in 40 folders,
# packed at build time as the program's resource ZIP 405, with the package's other archives.
set(_lpb ${CMAKE_CURRENT_BINARY_DIR}/langpack_bench)
add_custom_command(
  OUTPUT ${_lpb}/Language.7z
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_lpb}/payload ${_lpb}/Language.7z
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_lpb}/payload
  COMMAND sh -c "cd payload && for i in $(seq 1 2000); do d=\"Web Service/www/i18n/set$((i % 40))\"; mkdir -p \"$d\"; head -c 15360 /dev/urandom | base64 > \"$d/text$i.json\"; done"
  COMMAND ${CMAKE_COMMAND} -E chdir payload ${SEVENZIP_HOST} a -t7z -bd -bso0 ../Language.7z .
  WORKING_DIRECTORY ${_lpb}
  COMMENT "Making the language-pack benchmark's payload"
  VERBATIM)
set(_lpb_rc_text
  "#include \"${SETUP_CONFIG_RC}\"\n405 ZIP \"${_lpb}/Language.7z\"\n503 ZIP \"${LANGPACK_CLIENT_7Z}\"\n326 EXE \"${SEVENZIP_EXE}\"\n")
set_property(GLOBAL PROPERTY LANGPACK_BENCH_RC_TEXT "${_lpb_rc_text}")
file(CONFIGURE OUTPUT ${_lpb}/langpack_bench.rc CONTENT "${_lpb_rc_text}")
add_executable(langpack_bench EXCLUDE_FROM_ALL LangPackBench.cpp ${_lpb}/langpack_bench.rc)
set_source_files_properties(${_lpb}/langpack_bench.rc PROPERTIES
  OBJECT_DEPENDS "${_lpb}/Language.7z;${LANGPACK_CLIENT_7Z};${SETUP_CONFIG_RC};${SEVENZIP_EXE}")
target_link_libraries(langpack_bench PRIVATE setup_engine ws2_32)
add_dependencies(langpack_bench setup_config_resources langpack_archives)
# The refresher's package (resource ZIP 512), when this build makes it (known once every folder is read).
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _langpack_bench_add_skelby)
function(_langpack_bench_add_skelby)
  get_property(_skelby GLOBAL PROPERTY SKELBY_PACKAGE_7Z)
  get_property(_text GLOBAL PROPERTY LANGPACK_BENCH_RC_TEXT)
  if(_skelby AND TARGET skelby_package)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/bench/langpack_bench/langpack_bench.rc
         CONTENT "${_text}512 ZIP \"${_skelby}\"\n")
    add_dependencies(langpack_bench skelby_package)
  endif()
endfunction()
