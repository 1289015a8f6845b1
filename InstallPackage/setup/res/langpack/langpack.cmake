# The language pack's payload archives, packed at build time from the folders beside this file:
#   Language.7z       (resource ZIP 405): the platform's translations, laid out as below "VRX Servers"
#   ClientLanguage.7z (resource ZIP 503): the desktop client's "translations" folder
# and the resource list for a program's .rc, which also names the refresher's package (resource ZIP
# 512, made by tools/skelby) when that is part of the build:
#   langpack_resources(<target>)   adds the resources to a Windows program of this build.
# LANGPACK_RC is the generated list, for a program's own .rc to #include.
if(COMMAND langpack_resources)
  return()
endif()

set(_lp_src ${CMAKE_CURRENT_LIST_DIR})
set(_lp_out ${CMAKE_BINARY_DIR}/langpack)
file(MAKE_DIRECTORY ${_lp_out})
set(LANGPACK_LANGUAGE_7Z ${_lp_out}/Language.7z CACHE INTERNAL "")
set(LANGPACK_CLIENT_7Z ${_lp_out}/ClientLanguage.7z CACHE INTERNAL "")
set(LANGPACK_RC ${_lp_out}/langpack_resources.rc CACHE INTERNAL "")
# The refresher's package alone (empty when the build has none); LANGPACK_RC includes it.
set(LANGPACK_REFRESHER_RC ${_lp_out}/langpack_refresher.rc CACHE INTERNAL "")

foreach(_lp_name Language ClientLanguage)
  file(GLOB_RECURSE _lp_files CONFIGURE_DEPENDS ${_lp_src}/${_lp_name}/*)
  add_custom_command(
    OUTPUT ${_lp_out}/${_lp_name}.7z
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_lp_out}/${_lp_name}.7z
    COMMAND ${SEVENZIP_HOST} a -t7z -bd -bso0 ${_lp_out}/${_lp_name}.7z .
    WORKING_DIRECTORY ${_lp_src}/${_lp_name}
    DEPENDS ${_lp_files}
    COMMENT "Packing ${_lp_name}.7z"
    VERBATIM)
endforeach()
add_custom_target(langpack_archives DEPENDS ${LANGPACK_LANGUAGE_7Z} ${LANGPACK_CLIENT_7Z})

function(langpack_resources target)
  add_dependencies(${target} langpack_archives)
  set_property(GLOBAL APPEND PROPERTY LANGPACK_CONSUMERS ${target})
endfunction()

# Written once every folder of the build is known, so that the refresher's package can be named.
function(_langpack_write_rc)
  get_property(_skelby GLOBAL PROPERTY SKELBY_PACKAGE_7Z)
  set(_rc "// The language pack's archives (generated).\n")
  string(APPEND _rc "405 ZIP \"${LANGPACK_LANGUAGE_7Z}\"\n")
  string(APPEND _rc "503 ZIP \"${LANGPACK_CLIENT_7Z}\"\n")
  string(APPEND _rc "#include \"${LANGPACK_REFRESHER_RC}\"\n")
  set(_deps ${LANGPACK_LANGUAGE_7Z} ${LANGPACK_CLIENT_7Z})
  set(_refresher "// The refresher's package (generated).\n")
  if(_skelby AND TARGET skelby_package)
    string(APPEND _refresher "512 ZIP \"${_skelby}\"\n")
    list(APPEND _deps ${_skelby})
  else()
    message(STATUS "Language pack: no refresher package in this build (resource ZIP 512 left out)")
  endif()
  file(CONFIGURE OUTPUT ${LANGPACK_REFRESHER_RC} CONTENT "${_refresher}")
  file(CONFIGURE OUTPUT ${LANGPACK_RC} CONTENT "${_rc}")
  get_property(_consumers GLOBAL PROPERTY LANGPACK_CONSUMERS)
  foreach(_t ${_consumers})
    if(_skelby AND TARGET skelby_package)
      add_dependencies(${_t} skelby_package)
    endif()
    get_target_property(_sources ${_t} SOURCES)
    get_target_property(_dir ${_t} SOURCE_DIR)
    foreach(_s ${_sources})
      if(_s MATCHES "\\.rc$")
        set_property(SOURCE ${_s} DIRECTORY ${_dir} APPEND PROPERTY OBJECT_DEPENDS ${_deps})
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _langpack_write_rc)
