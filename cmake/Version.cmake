# The program's version record: product name, four-part versions and an optional
# special-build text. Everything that shows a version reads the generated header.
set(KESTRION_PRODUCT_NAME "Kestrion Application")
set(KESTRION_PRODUCT_VERSION "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, ${PROJECT_VERSION_TWEAK}")
set(KESTRION_FILE_VERSION "${KESTRION_PRODUCT_VERSION}")
set(KESTRION_SPECIAL_BUILD "" CACHE STRING "Special-build text shown in the title")
set(KESTRION_COMPANY_NAME "Ostrand")
set(KESTRION_COPYRIGHT "Copyright (C) Ostrand. All rights reserved.")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kestrion_version.h.in
               ${CMAKE_BINARY_DIR}/generated/kestrion_version.h @ONLY)
add_library(kestrion_version INTERFACE)
target_include_directories(kestrion_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
