# Reads the language table and writes, into OUT_DIR:
#   images/<name>_nor.svg, images/<name>_hover.svg   the name icons
#   quillon_icons.qrc                                 the resource list for rcc
#   languagetable.inc                                 the C++ rows of the language table
#
# Usage: cmake -DTABLE=<languages.table> -DOUT_DIR=<dir> -P GenerateLanguageAssets.cmake

if(NOT TABLE OR NOT OUT_DIR)
    message(FATAL_ERROR "GenerateLanguageAssets: TABLE and OUT_DIR must be given")
endif()

file(STRINGS "${TABLE}" _lines ENCODING UTF-8)

set(_colour_normal "")
set(_colour_hover "")
set(_colour_outline "")
set(_height "")
set(_rows "")
set(_expected 0)

foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
        continue()
    endif()
    if(_line MATCHES "^colour[ \t]+(normal|hover|outline)[ \t]+(#[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])$")
        set(_colour_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    elseif(_line MATCHES "^height[ \t]+([0-9]+)$")
        set(_height "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^([0-9]+)[ \t]+([A-Za-z_]+)[ \t]+([A-Za-z]+)[ \t]+([A-Za-z]+)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]+(plain|outlined)[ \t]+(.+)$")
        if(NOT CMAKE_MATCH_1 EQUAL _expected)
            message(FATAL_ERROR "GenerateLanguageAssets: language ${_expected} expected, found row '${_line}'")
        endif()
        # Row fields are kept as a ';'-free record separated by '|'.
        list(APPEND _rows "${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}|${CMAKE_MATCH_6}|${CMAKE_MATCH_7}|${CMAKE_MATCH_8}")
        math(EXPR _expected "${_expected} + 1")
    else()
        message(FATAL_ERROR "GenerateLanguageAssets: cannot read line '${_line}'")
    endif()
endforeach()

if(_colour_normal STREQUAL "" OR _colour_hover STREQUAL "" OR _colour_outline STREQUAL "" OR _height STREQUAL "")
    message(FATAL_ERROR "GenerateLanguageAssets: the table must give the normal, hover and outline colours and the height")
endif()
if(_expected EQUAL 0)
    message(FATAL_ERROR "GenerateLanguageAssets: the table holds no language")
endif()

file(MAKE_DIRECTORY "${OUT_DIR}/images")

function(_quillon_svg path width height size label fill stroke)
    if(stroke STREQUAL "")
        set(_paint "fill=\"${fill}\"")
    else()
        set(_paint "fill=\"${fill}\" stroke=\"${stroke}\" stroke-width=\"0.6\"")
    endif()
    # The text is centred; the x position is given as half the width.
    math(EXPR _half_int "${width} / 2")
    math(EXPR _half_rem "${width} % 2")
    if(_half_rem)
        set(_x "${_half_int}.5")
    else()
        set(_x "${_half_int}")
    endif()
    # Baseline that centres the label's capitals vertically.
    math(EXPR _baseline "(${height} + ${size} * 7 / 10 + 1) / 2")
    file(WRITE "${path}"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"${width}\" height=\"${height}\" viewBox=\"0 0 ${width} ${height}\">
  <text x=\"${_x}\" y=\"${_baseline}\" text-anchor=\"middle\" font-family=\"Arial, sans-serif\" font-size=\"${size}\" ${_paint}>${label}</text>
</svg>
")
endfunction()

set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/Multilanguage\">\n")
set(_inc "// Generated from the language table; do not edit.\n// { name, language, country }\n")

foreach(_row IN LISTS _rows)
    string(REPLACE "|" ";" _fields "${_row}")
    list(GET _fields 0 _name)
    list(GET _fields 1 _language)
    list(GET _fields 2 _country)
    list(GET _fields 3 _width)
    list(GET _fields 4 _size)
    list(GET _fields 5 _style)
    list(GET _fields 6 _label)

    _quillon_svg("${OUT_DIR}/images/${_name}_nor.svg" "${_width}" "${_height}" "${_size}" "${_label}" "${_colour_normal}" "")
    if(_style STREQUAL "outlined")
        _quillon_svg("${OUT_DIR}/images/${_name}_hover.svg" "${_width}" "${_height}" "${_size}" "${_label}" "${_colour_normal}" "${_colour_outline}")
    else()
        _quillon_svg("${OUT_DIR}/images/${_name}_hover.svg" "${_width}" "${_height}" "${_size}" "${_label}" "${_colour_hover}" "")
    endif()

    string(APPEND _qrc "    <file>images/${_name}_nor.svg</file>\n    <file>images/${_name}_hover.svg</file>\n")
    string(APPEND _inc "{ \"${_name}\", QLocale::${_language}, QLocale::${_country} },\n")
endforeach()

string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(WRITE "${OUT_DIR}/quillon_icons.qrc" "${_qrc}")
file(WRITE "${OUT_DIR}/languagetable.inc" "${_inc}")
