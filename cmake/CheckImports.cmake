# Fails when a built installer or uninstaller imports a library statically that Windows may load from
# the folder the program runs in. The programs run elevated from folders others can write to (a user's
# Downloads, the public folder): the loader resolves a static import before any code of the program
# runs, and for any library but those it always takes from the system folder it looks beside the
# program first. Those are the Known DLLs, and comctl32, which the programs' manifest binds to the
# common controls 6 of the system's side-by-side store. Every other library is loaded at run time from
# the system folder (base/SystemLibrary.h).
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAMS=<folder> -P CheckImports.cmake
# checks every setup*.exe and uninstall*.exe of the folder; each program's import table is read with
# objdump (its "DLL Name:" lines).
cmake_policy(SET CMP0057 NEW)
set(_system_folder_only
    advapi32 comctl32 comdlg32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 ws2_32 rpcrt4
    sechost imm32 psapi setupapi shcore normaliz nsi wldap32 imagehlp combase msctf gdiplus)

file(GLOB _programs ${PROGRAMS}/setup*.exe ${PROGRAMS}/uninstall*.exe)
if(NOT _programs)
  message(FATAL_ERROR "no setup*.exe or uninstall*.exe in ${PROGRAMS}: nothing was checked")
endif()
set(_planted)
foreach(_program ${_programs})
  get_filename_component(_name ${_program} NAME)
  execute_process(COMMAND ${OBJDUMP} -p ${_program} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${_program}: ${_err}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" _lines "${_dump}")
  if(NOT _lines)
    message(FATAL_ERROR "${_name}: no import table read")
  endif()
  set(_imports)
  foreach(_line ${_lines})
    string(REGEX REPLACE "^DLL Name: *" "" _dll "${_line}")
    string(STRIP "${_dll}" _dll)
    string(TOLOWER "${_dll}" _dll)
    string(REGEX REPLACE "\\.dll$" "" _base "${_dll}")
    list(APPEND _imports ${_dll})
    if(NOT _base IN_LIST _system_folder_only)
      list(APPEND _planted "${_name}: ${_dll}")
    endif()
  endforeach()
  list(JOIN _imports " " _shown)
  message(STATUS "${_name}: ${_shown}")
endforeach()
if(_planted)
  list(JOIN _planted "\n  " _shown)
  message(FATAL_ERROR "a library that Windows may load from the program's own folder is imported statically "
                      "(load it at run time from the system folder instead):\n  ${_shown}")
endif()
list(LENGTH _programs _count)
message(STATUS "${_count} programs import only libraries Windows takes from the system folder")
