# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the lines of the conversion loop's tagged calls as constants: the fast path reports
# from those lines, as the statements would. A call is tagged by a comment at the end of its
# line, `// call: Name`; each name may stand once. Run as
#   cmake -DSOURCE=tool/conversion.cpp -DOUTPUT=loop_lines.h -P loop_lines.cmake
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...), which a script run with -P must ask for
file(READ "${SOURCE}" text)
# Only the tags matter: the characters that CMake's lists treat specially go first.
string(REPLACE ";" " " text "${text}")
string(REPLACE "\\" " " text "${text}")
string(REPLACE "[" " " text "${text}")
string(REPLACE "]" " " text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(line 0)
set(names "")
set(constants "")
set(table "")
foreach(source_line IN LISTS lines)
  math(EXPR line "${line} + 1")
  if(source_line MATCHES "// call: ([A-Za-z]+)$")
    set(name "${CMAKE_MATCH_1}")
    if(name IN_LIST names)
      message(FATAL_ERROR "${SOURCE}:${line}: the call tag ${name} stands twice")
    endif()
    list(APPEND names "${name}")
    string(APPEND constants "inline constexpr uint16_t k${name} = ${line};\n")
    string(APPEND table "    {\"${name}\", ${line}},\n")
  endif()
endforeach()

get_filename_component(source_name "${SOURCE}" NAME)
set(header "// Generated from the call tags of tool/${source_name} by tool/fast_path/loop_lines.cmake.
#pragma once
#include <cstdint>
#include <string_view>

namespace tool::loop_lines {

${constants}
struct Tagged {
  std::string_view name;
  uint16_t line;
};
inline constexpr Tagged kTagged[] = {
${table}};

}  // namespace tool::loop_lines
")
# Written only when it changes, so that an edit elsewhere in the file rebuilds nothing more.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL header)
  file(WRITE "${OUTPUT}" "${header}")
endif()
