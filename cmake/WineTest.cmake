# Windows tests run under Wine (see wine-run.sh). Every such test needs the "wine" fixture, which
# makes the run's fresh prefix.
#
#   add_wine_test(NAME <name> COMMAND <target> [args...] [GUI] [OWN_PREFIX] [TIMEOUT <s>]
#                 [DRIVE_C_MIB <MiB>] [ENVIRONMENT <k=v>...])
#
# Every test runs on a machine of its own: a copy of the fresh prefix with its own wine server and
# system processes, in a network of its own (its own loopback), ended and removed when the test ends.
# So no test meets another's registry, services, installations, %TEMP%, desktop or TCP ports, and the
# tests run side by side (CTest's -j).
#
# GUI: the test opens windows and gets a private Xvfb display of its own.
# OWN_PREFIX: the mark of the tests that install something; every test has a machine of its own, so
# the keyword changes nothing and is kept for the calls that carry it.
# INSTALLED: the machine is a copy of the one that the fixture test setup.e2e.full.InstalledMachine left:
# the full platform installed silently by the full test package, its services registered (they start
# with the machine, as after a restart). The test's code reaches it through e2e::InstalledPlatform(),
# which installs silently itself only on a machine that is not such a copy.
# FROM_MACHINE <name>: the machine is a copy of the one that the fixture test with KEEP_MACHINE <name>
# left (INSTALLED is FROM_MACHINE installed-full); for another product installed once for the tests
# that start alike (installed-ads, installed-openapi, installed-sac, installed-client: the package installed
# silently, the desktop client quietly, by its own test program's PackageInstalledE2e.InstalledMachine; its
# code reaches it through e2e::InstalledPackage(), which installs itself on a machine that is not such a
# copy), or the engine's maintenance cases that begin with the package's part installed
# (engine-installed-full, engine-installed-openapi: Installed.ThePackagesPart of
# engine/tests/MaintenanceTest.cpp; the full package's
# two server parts, engine-installed-full-stream: Installed.TheServersAndTheStreamServer), or the engine's
# removals after an installation case of InstallTest.cpp (engine-install-openapi: Installed.TheOpenApiStack;
# engine-install-full: Install.PlatformServersUnattended; engine-install-sac:
# SacInstall.StorageAccessPackageInstallsDatabaseThenService).
# With -DINSTALLPACKAGE_INSTALLED_MACHINES=OFF both marks are ignored: such a test installs the product
# on its fresh machine itself (to tell a fault of the copy from one of the test, and to compare times).
# KEEP_MACHINE <name>: the test is the CTest fixture <name> (FIXTURES_SETUP): when its program ends
# with 0, its machine (its wine server ended, its registry saved) is kept as <build>/machines/<name>
# for the tests that start from a copy of it.
# DRIVE_C_MIB: the machine's drive C: is a file system of that size of its own (a tmpfs in a mount
# namespace of the machine's, needs root), so that a test meets a drive with little free space for
# real; Wine's own folder C:\windows stays on the disk.
# TIMEOUT (default 300 s): CTest's time-out. The program itself is ended with its machine a little
# earlier (wine-run.sh), so that what it wrote is kept and nothing of it outlives the test. The time-out
# only catches a hung test: give about four times the test's time on a quiet 8-core run, so that a 2-core
# machine running four tests at once (each slower by half or more) stays well inside it.

option(INSTALLPACKAGE_INSTALLED_MACHINES "Windows tests marked INSTALLED start on a copy of the installed machine" ON)
if(NOT TARGET wine_fixture_marker)
  add_custom_target(wine_fixture_marker)
  # Keeps each program's Windows exit code for wine-run.sh, beside the build's prefix.
  add_executable(wine_exit_keeper ${CMAKE_CURRENT_LIST_DIR}/wine-exit-keeper.c)
  set_target_properties(wine_exit_keeper PROPERTIES OUTPUT_NAME wine-exit-keeper
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(wine_exit_keeper PRIVATE -municode)
  # The harness test's listener and caller in a machine's network.
  add_executable(wine_net_probe ${CMAKE_CURRENT_LIST_DIR}/wine-net-probe.c)
  set_target_properties(wine_net_probe PROPERTIES OUTPUT_NAME wine-net-probe
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(wine_net_probe PRIVATE ws2_32)
  add_test(NAME wine.harness COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine-run-test.sh)
  # Fourteen machines at once, four of them starting programs as fast as they can: counted as a
  # whole run's worth of tests, so that no test with time limits of its own starts beside it.
  set_tests_properties(wine.harness PROPERTIES FIXTURES_REQUIRED wine LABELS wine TIMEOUT 300 PROCESSORS 8
                       ENVIRONMENT "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}")
  add_test(NAME wine.setup COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh setup)
  add_test(NAME wine.cleanup COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh cleanup)
  set_tests_properties(wine.setup PROPERTIES FIXTURES_SETUP wine
                       ENVIRONMENT "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}")
  set_tests_properties(wine.cleanup PROPERTIES FIXTURES_CLEANUP wine
                       ENVIRONMENT "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}")
endif()

function(add_wine_test)
  cmake_parse_arguments(WT "GUI;OWN_PREFIX;INSTALLED" "NAME;TIMEOUT;WORKING_DIRECTORY;DRIVE_C_MIB;KEEP_MACHINE;FROM_MACHINE" "COMMAND;ENVIRONMENT;LABELS;LOCKS" ${ARGN})
  set(env "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}" ${WT_ENVIRONMENT})
  if(WT_DRIVE_C_MIB)
    list(APPEND env "WINE_DRIVE_C_MIB=${WT_DRIVE_C_MIB}")
  endif()
  set(labels wine ${WT_LABELS})
  if(WT_GUI)
    list(APPEND env "WINE_NEEDS_DISPLAY=1")
    list(APPEND labels gui)
  endif()
  if(NOT WT_TIMEOUT)
    set(WT_TIMEOUT 300)
  endif()
  if(WT_WORKING_DIRECTORY)
    add_test(NAME ${WT_NAME} COMMAND ${WT_COMMAND} WORKING_DIRECTORY ${WT_WORKING_DIRECTORY})
  else()
    add_test(NAME ${WT_NAME} COMMAND ${WT_COMMAND})
  endif()
  # The program's own limit leaves CTest's time-out room to end and remove the machine.
  if(WT_TIMEOUT GREATER 60)
    math(EXPR _limit "${WT_TIMEOUT} - 15")
  else()
    math(EXPR _limit "${WT_TIMEOUT} * 3 / 4")
  endif()
  list(APPEND env "WINE_TEST_NAME=${WT_NAME}" "WINE_TEST_TIMEOUT=${_limit}")
  set(fixtures wine)
  if(WT_INSTALLED)
    set(WT_FROM_MACHINE installed-full)
  endif()
  if(WT_FROM_MACHINE AND INSTALLPACKAGE_INSTALLED_MACHINES)
    list(APPEND env "WINE_MACHINE_FROM=${WT_FROM_MACHINE}")
    list(APPEND fixtures ${WT_FROM_MACHINE})
  endif()
  if(WT_KEEP_MACHINE)
    list(APPEND env "WINE_MACHINE_KEEP=${WT_KEEP_MACHINE}")
    # Started among the first, so that the tests that start from its machine are not left to the end.
    set_tests_properties(${WT_NAME} PROPERTIES FIXTURES_SETUP ${WT_KEEP_MACHINE} COST 100000)
  endif()
  set_tests_properties(${WT_NAME} PROPERTIES FIXTURES_REQUIRED "${fixtures}" ENVIRONMENT "${env}"
                       LABELS "${labels}" TIMEOUT ${WT_TIMEOUT})
  # Every machine has its own ports: a call that would lock the host's ones is a mistake, not a no-op.
  if(WT_LOCKS)
    message(FATAL_ERROR "add_wine_test(${WT_NAME}): LOCKS is gone, every machine has a network of its own")
  endif()
endfunction()
