# Precompiled headers. The Windows builds: the system and standard headers nearly every source of
# ours includes (windows.h alone, with its winsock, shell and COM headers, takes about three seconds of
# every object's compile; googletest's header another two in every test object) are compiled once per
# build into a few shared headers, and every C++ target of ours reuses one of them (REUSE_FROM):
#   pch_windows      the Windows and standard headers, for the libraries, programs and benches;
#   pch_tests        the same with googletest's header, for the targets that link googletest (its
#                    definitions, GTEST_HAS_PTHREAD=0 among them, come with it);
#   <either>_o1      the same at -O1, for the test folders' code (gcc 12 crashes on a precompiled
#                    header made at another optimisation level than the object's).
# A source still includes what it uses: the native build compiles the same sources without them.
# The native build: googletest's header alone (its ASan and UBSan objects spend about a fifth of their
# compile reading it, and it brings the standard headers the tests use), one shared header for the test
# targets, used by the sources that include it themselves; the other sources, the libraries' among
# them, compile without one, so that a standard header such a source leaves out still fails here.
# Loading a shared header costs about a second and a half of its own, more than the standard headers
# alone: a source that includes neither windows.h nor googletest's header, itself or through a header
# of ours it includes, compiles without one (SKIP_PRECOMPILE_HEADERS).
# gcc refuses a precompiled header made with other settings that matter to it (-Winvalid-pch, which
# CMake adds, says so, and the header is then read as text): the targets with compile options of
# their own beyond the tests' -O1 (Skelby's -municode) keep compiling without one, as do googletest,
# tinyxml2 and the few C programs.
#
# With ccache as the compiler launcher, ccache caches an object made with a precompiled header only
# when told that the header's definitions and time macros are not part of its key, and it hits it
# directly only when told not to mind that the header was made moments before: the targets that use
# one get the launcher "env CCACHE_SLOPPINESS=<those> ccache" (added to a sloppiness of the
# configuring environment's own), so that every build with ccache keeps hitting, whoever runs it.

option(INSTALLPACKAGE_PCH "Precompile the common system, standard and test headers" ON)

if(INSTALLPACKAGE_PCH)
  if(WIN32)
    # winsock2.h before windows.h, which otherwise brings the old winsock.h.
    set(_pch_windows_headers
        <winsock2.h> <windows.h> <commctrl.h>
        <algorithm> <atomic> <chrono> <condition_variable> <cstdio> <cstdlib> <cstring> <fstream>
        <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <utility> <vector>)
    set(_pch_gtest gtest)
    set(_pch_heavy "windows|winsock2|gtest/gtest")
  else()
    set(_pch_windows_headers)
    set(_pch_gtest GTest::gtest)
    set(_pch_heavy "gtest/gtest")
  endif()

  set(_pch_launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(GET CMAKE_CXX_COMPILER_LAUNCHER 0 _first)
    get_filename_component(_first ${_first} NAME)
    if(_first STREQUAL "ccache")
      set(_sloppiness $ENV{CCACHE_SLOPPINESS})
      string(REPLACE "," ";" _sloppiness "${_sloppiness}")
      list(APPEND _sloppiness pch_defines time_macros include_file_mtime include_file_ctime)
      list(REMOVE_DUPLICATES _sloppiness)
      string(JOIN "," _sloppiness ${_sloppiness})
      set(_pch_launcher env CCACHE_SLOPPINESS=${_sloppiness} ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
  endif()

  set(_pch_dir ${CMAKE_BINARY_DIR}/pch)
  file(CONFIGURE OUTPUT ${_pch_dir}/pch.cpp CONTENT "// The precompiled headers' own object (empty).\n")

  # _pch_shared_header(<name> <gtest ON|OFF> <o1 ON|OFF>): the shared header <name>, made once.
  function(_pch_shared_header name gtest o1)
    if(TARGET ${name})
      return()
    endif()
    add_library(${name} OBJECT ${_pch_dir}/pch.cpp)
    set(_headers ${_pch_windows_headers})
    if(gtest)
      target_link_libraries(${name} PRIVATE ${_pch_gtest})
      list(APPEND _headers <gtest/gtest.h>)
    endif()
    if(o1)
      target_compile_options(${name} PRIVATE -O1)
    endif()
    target_precompile_headers(${name} PRIVATE ${_headers})
    if(_pch_launcher)
      set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER ${_pch_launcher})
    endif()
  endfunction()

  # _pch_links(<target> <regex> <out-var>): whether <target> links a library whose name matches
  # <regex>, itself or through a library of ours.
  function(_pch_links target regex out)
    set(_found OFF)
    get_target_property(_libs ${target} LINK_LIBRARIES)
    get_target_property(_ilibs ${target} INTERFACE_LINK_LIBRARIES)
    foreach(_lib IN LISTS _libs _ilibs)
      if(_lib MATCHES "${regex}")
        set(_found ON)
        break()
      endif()
      if(TARGET ${_lib} AND NOT _lib STREQUAL target)
        get_target_property(_imported ${_lib} IMPORTED)
        get_target_property(_aliased ${_lib} ALIASED_TARGET)
        if(NOT _imported AND NOT _aliased)
          _pch_links(${_lib} "${regex}" _sub)
          if(_sub)
            set(_found ON)
            break()
          endif()
        endif()
      endif()
    endforeach()
    set(${out} ${_found} PARENT_SCOPE)
  endfunction()

  # _pch_source_wants(<file> <include dirs> <out-var>): whether <file>, or a header of ours it
  # includes ("..."), includes a header the shared ones precompile (Windows: windows.h, winsock2.h or
  # googletest's header; native: googletest's).
  function(_pch_source_wants file dirs out)
    set(_heavy "#[ \t]*include[ \t]*<(${_pch_heavy})\\.h>")
    if(NOT EXISTS ${file})   # made by the build (resources, moc): none of these
      set(${out} OFF PARENT_SCOPE)
      return()
    endif()
    file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include")
    set(_wants OFF)
    set(_headers)
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "${_heavy}")
        set(_wants ON)
        break()
      elseif(_line MATCHES "include[ \t]*\"([^\"]+)\"")
        list(APPEND _headers ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(NOT _wants)
      get_filename_component(_here ${file} DIRECTORY)
      foreach(_h IN LISTS _headers)
        foreach(_d ${_here} ${dirs})
          if(EXISTS ${_d}/${_h} AND NOT IS_DIRECTORY ${_d}/${_h})
            file(STRINGS ${_d}/${_h} _hlines REGEX "${_heavy}")
            if(_hlines)
              set(_wants ON)
            endif()
            break()
          endif()
        endforeach()
        if(_wants)
          break()
        endif()
      endforeach()
    endif()
    set(${out} ${_wants} PARENT_SCOPE)
  endfunction()

  # Every C++ target of the source tree whose compile settings match a shared header's.
  function(_pch_use_shared_headers dir)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub ${_subdirs})
      _pch_use_shared_headers(${_sub})
    endforeach()
    if(NOT dir MATCHES "^${CMAKE_SOURCE_DIR}(/|$)")
      return()
    endif()
    # A target starts with its folder's options, the same as the shared headers' own.
    get_property(_common_options DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t ${_targets})
      get_target_property(_type ${_t} TYPE)
      if(_t MATCHES "^pch_" OR NOT _type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY|STATIC_LIBRARY)$")
        continue()
      endif()
      get_target_property(_sources ${_t} SOURCES)
      set(_cxx OFF)
      set(_other OFF)
      foreach(_s IN LISTS _sources)
        if(_s MATCHES "\\.cpp$")
          set(_cxx ON)
        elseif(_s MATCHES "\\.(c|cc|cxx)$")
          set(_other ON)
        endif()
        # (third-party sources, tinyxml2's, keep their own headers)
        if(IS_ABSOLUTE "${_s}" AND NOT _s MATCHES "^(${CMAKE_SOURCE_DIR}|${CMAKE_BINARY_DIR})/")
          set(_other ON)
        endif()
      endforeach()
      get_target_property(_options ${_t} COMPILE_OPTIONS)
      if(NOT _options)
        set(_options)
      endif()
      set(_o1 OFF)
      if(-O1 IN_LIST _options)
        set(_o1 ON)
      endif()
      list(REMOVE_ITEM _options -O1 ${_common_options})
      if(NOT _cxx OR _other OR _options)
        continue()
      endif()
      _pch_links(${_t} "^(GTest::)?(gtest|gtest_main|gmock|gmock_main)$" _gtest)
      if(NOT WIN32)
        # Qt's targets add position-independent code to their users' settings.
        _pch_links(${_t} "^Qt5::" _qt)
        if(NOT _gtest OR _qt)
          continue()
        endif()
      endif()
      # Its sources that gain from a shared header; the others are left to compile without one.
      get_target_property(_src_dir ${_t} SOURCE_DIR)
      get_target_property(_inc_dirs ${_t} INCLUDE_DIRECTORIES)
      if(NOT _inc_dirs)
        set(_inc_dirs)
      endif()
      list(FILTER _inc_dirs EXCLUDE REGEX "\\$<")
      set(_any OFF)
      foreach(_s IN LISTS _sources)
        if(NOT _s MATCHES "\\.cpp$")
          continue()
        endif()
        set(_path ${_s})
        if(NOT IS_ABSOLUTE ${_path})
          set(_path ${_src_dir}/${_s})
        endif()
        _pch_source_wants(${_path} "${_inc_dirs}" _wants)
        if(_wants)
          set(_any ON)
        else()
          set_source_files_properties(${_s} DIRECTORY ${_src_dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
      if(NOT _any)
        continue()
      endif()
      if(_gtest)
        set(_name pch_tests)
      else()
        set(_name pch_windows)
      endif()
      if(_o1)
        string(APPEND _name _o1)
      endif()
      _pch_shared_header(${_name} ${_gtest} ${_o1})
      target_precompile_headers(${_t} REUSE_FROM ${_name})
      if(_pch_launcher)
        set_property(TARGET ${_t} PROPERTY CXX_COMPILER_LAUNCHER ${_pch_launcher})
      endif()
    endforeach()
  endfunction()
  _pch_use_shared_headers(${CMAKE_SOURCE_DIR})
endif()
