# libFuzzer targets, built only by the "fuzz" preset (clang).
option(KESTRION_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# kestrion_add_fuzz_target(NAME name SOURCES ... LIBS ... [CORPUS dir])
# The target lands in <build>/fuzz/; CORPUS names its seed folder, which
# scripts/fuzz.sh hands to the fuzzer.
function(kestrion_add_fuzz_target)
  if(NOT KESTRION_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(F_CORPUS)
    set_property(GLOBAL APPEND PROPERTY KESTRION_FUZZ_TARGETS "${F_NAME}=${F_CORPUS}")
  else()
    set_property(GLOBAL APPEND PROPERTY KESTRION_FUZZ_TARGETS "${F_NAME}=")
  endif()
endfunction()

# At the end of the configuration, every registered target goes into
# <build>/fuzz/targets.txt ("name=corpus" per line) for scripts/fuzz.sh.
if(KESTRION_FUZZ)
  function(kestrion_write_fuzz_targets)
    get_property(targets GLOBAL PROPERTY KESTRION_FUZZ_TARGETS)
    list(JOIN targets "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestrion_write_fuzz_targets)
endif()
