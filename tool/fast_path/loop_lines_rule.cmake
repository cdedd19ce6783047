# SPDX-License-Identifier: GPL-3.0-or-later
# The build rule for the lines of the conversion loop's tagged calls (loop_lines.cmake), for
# the builds of the system (the project's and the fuzz targets'): the generated header lands
# in <build>/include/generated/ and is part of `target`.
function(catconv_loop_lines target root)
  set(header ${CMAKE_BINARY_DIR}/include/generated/loop_lines.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${root}/tool/conversion.cpp -DOUTPUT=${header}
            -P ${root}/tool/fast_path/loop_lines.cmake
    DEPENDS ${root}/tool/conversion.cpp ${root}/tool/fast_path/loop_lines.cmake
    COMMENT "Reading the conversion loop's call lines")
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/include)
endfunction()
