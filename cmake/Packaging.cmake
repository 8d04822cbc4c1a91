# What `cmake --install` puts where, and the Debian packages CPack builds from
# it (scripts/package.sh). The portable program folder in build/dist/ does not
# depend on any of this.
#
#   kestrion          the four programs, libtidewire.so.1, the shipped data under
#                     share/kestrion, desktop entry, MIME type, AppStream
#                     metainfo, icons, manual pages, bash completion
#   libtidewire-dev   tidewire.h, the pkg-config file, the CMake package config
#
# Installed, the programs find their data through the relative paths compiled
# in below, so the installation can move to another prefix as a whole.
include(GNUInstallDirs)

set(KESTRION_APP_ID "example.ostrand.Kestrion")
set(KESTRION_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kestrion)
# The folder the program loads communication drivers from: only plain file
# names inside it are ever loaded, so it holds links to the installed drivers.
set(KESTRION_INSTALL_DRIVERDIR ${CMAKE_INSTALL_LIBDIR}/kestrion)
set(TIDEWIRE_SOVERSION 1)

file(RELATIVE_PATH kestrion_bin_to_data ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KESTRION_INSTALL_DATADIR})
file(RELATIVE_PATH kestrion_bin_to_drivers ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KESTRION_INSTALL_DRIVERDIR})
file(RELATIVE_PATH tidewire_lib_to_data ${CMAKE_INSTALL_FULL_LIBDIR}
     ${CMAKE_INSTALL_PREFIX}/${KESTRION_INSTALL_DATADIR})
target_compile_definitions(kestrion_core PRIVATE
  KESTRION_BIN_TO_DATA="${kestrion_bin_to_data}" KESTRION_BIN_TO_DRIVERS="${kestrion_bin_to_drivers}")
target_compile_definitions(tidewire_core PRIVATE TIDEWIRE_LIB_TO_DATA="${tidewire_lib_to_data}")

# The driver's SONAME: the 24 functions of tidewire.h never change, so the
# ABI version stays 1 while the program's version moves.
set_target_properties(tidewire PROPERTIES
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
  SOVERSION ${TIDEWIRE_SOVERSION})
target_include_directories(tidewire INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

set(kestrion_programs kestrion-cli stationsim)
if(KESTRION_BUILD_GUI)
  list(APPEND kestrion_programs kestrion pagewright)
endif()
install(TARGETS ${kestrion_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS tidewire EXPORT TidewireTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES driver/include/tidewire.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# The driver folder's link to the installed library.
set(kestrion_driver_link ${CMAKE_BINARY_DIR}/packaging/drivers/libtidewire.so)
file(RELATIVE_PATH kestrion_driver_target ${CMAKE_INSTALL_PREFIX}/${KESTRION_INSTALL_DRIVERDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/libtidewire.so.${TIDEWIRE_SOVERSION})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/drivers)
file(CREATE_LINK ${kestrion_driver_target} ${kestrion_driver_link} SYMBOLIC)
install(FILES ${kestrion_driver_link} DESTINATION ${KESTRION_INSTALL_DRIVERDIR} COMPONENT runtime)

# The shipped data, read-only once installed.
install(DIRECTORY data/Products data/Image data/StartUpOffline data/Help data/Tools data/Samples
  DESTINATION ${KESTRION_INSTALL_DATADIR} COMPONENT runtime)
install(FILES data/Kestrion.xml DESTINATION ${KESTRION_INSTALL_DATADIR} COMPONENT runtime)

# Desktop integration: menu entry, project file type, AppStream metainfo, icons.
install(FILES data/desktop/${KESTRION_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
set(KESTRION_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
configure_file(data/desktop/${KESTRION_APP_ID}.metainfo.xml
  ${CMAKE_BINARY_DIR}/packaging/${KESTRION_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${KESTRION_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)
install(FILES data/desktop/kestrion-mime.xml RENAME ${KESTRION_APP_ID}.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT runtime)
foreach(size 16 24 32 48 64 128 256)
  install(FILES data/icons/${size}/kestrion.png RENAME ${KESTRION_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT runtime)
  install(FILES data/icons/${size}/kestrion-project.png RENAME application-x-kestrion-project.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/mimetypes COMPONENT runtime)
endforeach()
install(FILES data/icons/kestrion.svg RENAME ${KESTRION_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
install(FILES data/icons/kestrion-project.svg RENAME application-x-kestrion-project.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes COMPONENT runtime)

# Manual pages (compressed as Debian expects) and the bash completion, built
# from data/man by cmake/manual.py together with the programs' --help texts.
install(FILES ${KESTRION_MANUAL_PAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${KESTRION_BASH_COMPLETION} RENAME kestrion-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT runtime)

# A service unit (the metrics endpoint) will go to lib/systemd/system with this
# component and a dh-style postinst; nothing is installed there yet.

# Debian's copyright and changelog files.
install(FILES data/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrion COMPONENT runtime)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrion COMPONENT runtime)
install(FILES data/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtidewire-dev COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtidewire-dev COMPONENT dev)

# The lintian warnings the package keeps, each with its reason.
install(FILES data/debian/lintian-overrides RENAME kestrion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT runtime)

# For programs that use the driver: pkg-config and CMake package files.
configure_file(cmake/tidewire.pc.in ${CMAKE_BINARY_DIR}/packaging/tidewire.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tidewire.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/TidewireConfig.cmake.in ${CMAKE_BINARY_DIR}/packaging/TidewireConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tidewire)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/TidewireConfigVersion.cmake
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/TidewireConfig.cmake
              ${CMAKE_BINARY_DIR}/packaging/TidewireConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tidewire COMPONENT dev)
install(EXPORT TidewireTargets NAMESPACE Tidewire:: FILE TidewireTargets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tidewire COMPONENT dev)

# --- CPack: Debian packages --------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrion)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "Ostrand")
set(CPACK_PACKAGE_CONTACT "Ostrand Kestrion maintainers <kestrion@ostrand.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.ostrand.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Shared libraries of the package itself, so that shlibdeps resolves them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/dist)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kestrion)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
# Loaded at run time, so invisible to shlibdeps: Qt's platform plugins (xcb,
# offscreen; the image formats used, BMP and PNG, are built into Qt) and the
# fonts the reports and station pictures are drawn with.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Korean texts and reports, the Wayland platform plugin, opening documents
# and web pages in the desktop's programs.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-nanum, qt6-wayland, xdg-utils")
# The first line of a description is its synopsis; CPack indents the rest.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"configure and commission modular field I/O stations
Kestrion builds projects of modular field I/O stations (a network adapter
followed by I/O modules) from a product catalog, checks them against the
catalog's limits and goes online over Modbus TCP or Modbus RTU to scan,
monitor, download, compare and document the stations.

The package holds the desktop program kestrion, the command-line front-end
kestrion-cli, the report generator pagewright, the station simulator
stationsim and the Modbus driver library libtidewire.")
# shlibs file and the ldconfig trigger for libtidewire.so.1. The desktop,
# MIME, icon and manual page caches are refreshed by the triggers of the
# packages that own them.
# CPack's own maintainer scripts would call ldconfig, which the trigger does.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/data/debian/triggers ${PROJECT_SOURCE_DIR}/data/debian/postinst
  ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtidewire-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "kestrion (= ${CPACK_PACKAGE_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_DESCRIPTION
"Modbus driver library for modular field I/O stations - development files
Tidewire speaks Modbus TCP and Modbus RTU to the network adapters of modular
field I/O stations through a flat C API.

This package holds the header tidewire.h, the pkg-config file (tidewire)
and the CMake package configuration (find_package(Tidewire)) for programs
that use the driver.")

# The Debian changelog of this version (a native package), dated like the
# manual pages so that the package builds reproducibly.
string(REPLACE "-" ";" kestrion_date_parts ${KESTRION_RELEASE_DATE})
list(GET kestrion_date_parts 0 kestrion_year)
list(GET kestrion_date_parts 1 kestrion_month)
list(GET kestrion_date_parts 2 kestrion_day)
set(kestrion_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR kestrion_month_index "${kestrion_month} - 1")
list(GET kestrion_month_names ${kestrion_month_index} kestrion_month_name)
# Day of the week: days since 1970-01-01 by the civil-calendar formula.
set(kestrion_y ${kestrion_year})
if(kestrion_month LESS_EQUAL 2)
  math(EXPR kestrion_y "${kestrion_year} - 1")
endif()
math(EXPR kestrion_era "${kestrion_y} / 400")
math(EXPR kestrion_yoe "${kestrion_y} - ${kestrion_era} * 400")
math(EXPR kestrion_mp "(${kestrion_month} + 9) % 12")
math(EXPR kestrion_doy "(153 * ${kestrion_mp} + 2) / 5 + ${kestrion_day} - 1")
math(EXPR kestrion_doe "${kestrion_yoe} * 365 + ${kestrion_yoe} / 4 - ${kestrion_yoe} / 100 + ${kestrion_doy}")
math(EXPR kestrion_weekday "(${kestrion_era} * 146097 + ${kestrion_doe} - 719468 + 4) % 7")
set(kestrion_day_names Sun Mon Tue Wed Thu Fri Sat)
list(GET kestrion_day_names ${kestrion_weekday} kestrion_day_name)
set(kestrion_changelog_date
    "${kestrion_day_name}, ${kestrion_day} ${kestrion_month_name} ${kestrion_year} 12:00:00 +0000")
configure_file(data/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(kestrion_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
include(CPack)
