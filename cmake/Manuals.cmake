# The manual pages and the programs' --help texts come from one source per
# program, data/man/PROGRAM.txt (cmake/manual.py renders both), so that they
# cannot drift. kestrion_help_texts carries the generated headers:
#   #include "kestrion_cli_help.h"   -> kKestrionCliHelp
# The pages are gzip-compressed for installation (KESTRION_MANUAL_PAGES_GZ);
# kestrion-cli's bash completion is rendered from its source too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(KESTRION_RELEASE_DATE "2025-06-02" CACHE STRING "Release date shown in the manual pages and metainfo")
set(kestrion_manual_script ${CMAKE_CURRENT_LIST_DIR}/manual.py)
set(kestrion_manual_out ${CMAKE_BINARY_DIR}/manual)
set(kestrion_version_text ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
file(MAKE_DIRECTORY ${kestrion_manual_out}/include)

set(KESTRION_MANUAL_PAGES_GZ "")
set(kestrion_manual_outputs "")
foreach(program kestrion kestrion-cli stationsim pagewright)
  set(source ${PROJECT_SOURCE_DIR}/data/man/${program}.txt)
  string(REPLACE "-" "_" stem ${program})
  # kestrion-cli -> kKestrionCliHelp
  string(REGEX MATCHALL "[a-z]+" words ${program})
  set(symbol "k")
  foreach(word ${words})
    string(SUBSTRING ${word} 0 1 first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(TOUPPER ${first} first)
    string(APPEND symbol ${first}${rest})
  endforeach()
  string(APPEND symbol "Help")
  set(header ${kestrion_manual_out}/include/${stem}_help.h)
  set(page ${kestrion_manual_out}/${program}.1)
  add_custom_command(OUTPUT ${header}
    COMMAND ${Python3_EXECUTABLE} ${kestrion_manual_script} help ${source} ${header} ${symbol}
    DEPENDS ${source} ${kestrion_manual_script} VERBATIM)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${Python3_EXECUTABLE} ${kestrion_manual_script} man ${source} ${page}
            ${kestrion_version_text} ${KESTRION_RELEASE_DATE}
    COMMAND ${GZIP_PROGRAM} -9nkf ${page}
    DEPENDS ${source} ${kestrion_manual_script} VERBATIM)
  list(APPEND kestrion_manual_outputs ${header} ${page}.gz)
  list(APPEND KESTRION_MANUAL_PAGES_GZ ${page}.gz)
endforeach()

set(KESTRION_BASH_COMPLETION ${kestrion_manual_out}/kestrion-cli.bash)
add_custom_command(OUTPUT ${KESTRION_BASH_COMPLETION}
  COMMAND ${Python3_EXECUTABLE} ${kestrion_manual_script} completion ${PROJECT_SOURCE_DIR}/data/man/kestrion-cli.txt
          ${PROJECT_SOURCE_DIR}/data/man/kestrion-cli.bash.in ${KESTRION_BASH_COMPLETION}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/man/kestrion-cli.txt ${PROJECT_SOURCE_DIR}/data/man/kestrion-cli.bash.in
          ${kestrion_manual_script}
  VERBATIM)
list(APPEND kestrion_manual_outputs ${KESTRION_BASH_COMPLETION})

add_custom_target(kestrion_manuals ALL DEPENDS ${kestrion_manual_outputs})
add_library(kestrion_help_texts INTERFACE)
target_include_directories(kestrion_help_texts INTERFACE ${kestrion_manual_out}/include)
add_dependencies(kestrion_help_texts kestrion_manuals)
