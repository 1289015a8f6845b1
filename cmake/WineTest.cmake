# Windows tests run under Wine (see wine-run.sh). Every such test needs the "wine" fixture, which
# makes a fresh prefix for the run and keeps the wine server alive until the last test has ended.
#
#   add_wine_test(NAME <name> COMMAND <target> [args...] [GUI] [OWN_PREFIX] [TIMEOUT <s>]
#                 [ENVIRONMENT <k=v>...] [LOCKS <resource>...])
#
# GUI: the test opens windows and gets a private Xvfb display. GUI tests take turns at that display
# (resource lock "display"), so that no test's windows cover another's.
#
# The tests of one run share one Windows machine (the prefix): its registry, the installer's working
# folder in %TEMP%, its desktop. They run one at a time (resource lock "wine_machine"), so that no test
# sees another's installations or has its working folder removed under it.
#
# OWN_PREFIX: the test gets a machine of its own, a copy of the run's fresh prefix with its own wine
# server, removed when it ends. Tests that install
# something (services, uninstall entries, runtimes) take one, so that nothing they leave meets another
# test. The host's network is still shared: LOCKS names what such tests must not hold at the same time
# (e.g. "database_port" for the tests that install the database or hold its port).

if(NOT TARGET wine_fixture_marker)
  add_custom_target(wine_fixture_marker)
  add_test(NAME wine.setup COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh setup)
  add_test(NAME wine.cleanup COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh cleanup)
  set_tests_properties(wine.setup PROPERTIES FIXTURES_SETUP wine
                       ENVIRONMENT "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}")
  set_tests_properties(wine.cleanup PROPERTIES FIXTURES_CLEANUP wine
                       ENVIRONMENT "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}")
endif()

function(add_wine_test)
  cmake_parse_arguments(WT "GUI;OWN_PREFIX" "NAME;TIMEOUT;WORKING_DIRECTORY" "COMMAND;ENVIRONMENT;LABELS;LOCKS" ${ARGN})
  set(env "WINE_BUILD_ROOT=${CMAKE_BINARY_DIR}" ${WT_ENVIRONMENT})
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
  set(locks ${WT_LOCKS})
  if(WT_GUI)
    list(APPEND locks display)
  endif()
  # Every Windows test takes its turn: Wine programs of one prefix were seen killed at their end while
  # another prefix's server ran beside them, so machines of their own give isolation, not parallelism.
  list(APPEND locks wine_machine)
  if(WT_OWN_PREFIX)
    list(APPEND env "WINE_OWN_PREFIX=${WT_NAME}")
  endif()
  set_tests_properties(${WT_NAME} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${env}"
                       LABELS "${labels}" TIMEOUT ${WT_TIMEOUT})
  if(locks)
    set_tests_properties(${WT_NAME} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()
