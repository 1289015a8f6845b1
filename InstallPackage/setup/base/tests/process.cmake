# Child processes, 7-Zip unpacking, services, ports, crash dumps and the process look-up, run for
# real under Wine. Helper programs: a service of the tests' own and a general helper (sleeper, port
# holder, crasher, web-server stand-in).
if(WIN32)
  add_executable(process_helper ProcessHelper.cpp)
  target_link_libraries(process_helper PRIVATE setup_base ws2_32)
  # The crash-dump tests' crashing program. A full dump holds every module the process has loaded and
  # what the dump writer allocates while it reads their debugging information (Wine's builtin modules
  # carry it): about 215 MB for a process with the shell and the window modules, 105 MB without them.
  # The shell is imported by the folder deletion of the file helpers, which this program never calls:
  # it is imported on first use here (a delay-load import library), and never loaded.
  set(_shell_delay_def ${CMAKE_CURRENT_BINARY_DIR}/shell32_delay.def)
  set(_shell_delay_lib ${CMAKE_CURRENT_BINARY_DIR}/libshell32_delay.a)
  file(WRITE ${_shell_delay_def} "LIBRARY SHELL32.dll\nEXPORTS\nSHFileOperationW\n")
  add_custom_command(OUTPUT ${_shell_delay_lib}
                     COMMAND ${CMAKE_DLLTOOL} --input-def ${_shell_delay_def} --output-delaylib ${_shell_delay_lib}
                     DEPENDS ${_shell_delay_def} VERBATIM)
  add_custom_target(shell32_delay DEPENDS ${_shell_delay_lib})
  add_executable(crash_helper CrashHelper.cpp)
  add_dependencies(crash_helper shell32_delay)
  # After setup_base, whose file helpers call the shell's function, and ahead of the system libraries it
  # brings, so that the function comes from the delay-load library.
  target_link_libraries(crash_helper PRIVATE setup_base ${_shell_delay_lib})

  # Threads reaching the service manager at once, each try on a fresh machine of its own.
  add_test(NAME base.service_manager.first_contact
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/service-manager-threads.sh $<TARGET_FILE:process_helper>)
  set_tests_properties(base.service_manager.first_contact PROPERTIES FIXTURES_REQUIRED wine LABELS wine TIMEOUT 300
                       ENVIRONMENT "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}")

  add_executable(process_service ProcessService.cpp)
  target_link_libraries(process_service PRIVATE advapi32)

  # Archives made with the host's 7-Zip at build time, and a damaged copy of one of them.
  set(_archive_dir ${CMAKE_CURRENT_BINARY_DIR}/process_archives)
  file(WRITE ${_archive_dir}/content/top.txt "top level")
  file(WRITE "${_archive_dir}/content/folder with blanks/nested.txt" "nested file")
  add_custom_command(
    OUTPUT ${_archive_dir}/sample.7z ${_archive_dir}/truncated.7z
    COMMAND ${CMAKE_COMMAND} -E rm -f sample.7z truncated.7z
    COMMAND ${CMAKE_COMMAND} -E chdir content ${SEVENZIP_HOST} a -bd -bso0 ../sample.7z .
    COMMAND sh -c "head -c 60 sample.7z > truncated.7z"
    WORKING_DIRECTORY ${_archive_dir}
    COMMENT "Making the test archives"
    VERBATIM)
  configure_file(process_resources.rc.in ${CMAKE_CURRENT_BINARY_DIR}/process_resources.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/process_resources.rc PROPERTIES
    OBJECT_DEPENDS "${_archive_dir}/sample.7z;${_archive_dir}/truncated.7z;${SEVENZIP_EXE}")

  add_executable(process_tests
    CommandLineTest.cpp ProcessRunnerTest.cpp SevenZipTest.cpp ServiceTest.cpp PortCheckTest.cpp
    CrashDumpTest.cpp TargetExeControllerTest.cpp ProcessTestSupport.cpp
    process_stubs/ConfigStub.cpp
    ${_archive_dir}/sample.7z ${_archive_dir}/truncated.7z
    ${CMAKE_CURRENT_SOURCE_DIR}/../../config/TargetExeController.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/../../config/ProcessImages.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/process_resources.rc)
  # The package configuration is stood in for by a stub whose product type the tests set.
  target_include_directories(process_tests BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/process_stubs)
  target_link_libraries(process_tests PRIVATE setup_base gtest gtest_main ws2_32)
  add_dependencies(process_tests process_helper process_service crash_helper)
  add_wine_test(NAME base.process COMMAND process_tests --gtest_filter=-SevenZipProgram.*:CrashDump.* TIMEOUT 360)
  # The 7-Zip program's first write in a process of its own (every other test writes it first).
  add_wine_test(NAME base.process.7za_write COMMAND process_tests --gtest_filter=SevenZipProgram.* TIMEOUT 120)
  # The crash-dump cases apart, side by side with the rest: a full memory dump of the crashing program
  # under Wine is about 105 MB, read page by page through the wine server: a few seconds on a quiet
  # machine, a minute and more under heavy load (two dumps of twice the size once took 262 s). One test
  # per case, side by side.
  foreach(_case CrashWritesAFullDumpCreatingItsFolders NoDumpWhenSwitchedOffOrWithoutHomePath
          LaterFiltersCannotReplaceTheHandler EverythingTheFilterNeedsIsReadyBeforeTheCrash)
    add_wine_test(NAME base.process.crashdump.${_case} COMMAND process_tests --gtest_filter=CrashDump.${_case}
                  TIMEOUT 360)
  endforeach()
  # Paths in a double-byte code page, whose second bytes may look like cmd's operators.
  add_wine_test(NAME base.process.zh_CN COMMAND process_tests --gtest_filter=CommandLine*:ProcessRunner.Batch*:SevenZip.*
                ENVIRONMENT LC_ALL=zh_CN.UTF-8 TIMEOUT 120)
endif()
