# Installation rules and the Debian package: cmake --install, or cpack -G DEB in the build folder.
include(GNUInstallDirs)
add_subdirectory(packaging)

set(CPACK_PACKAGE_NAME quorvin-time-tracker)
set(CPACK_PACKAGE_VENDOR "Quorvin Software")
set(QUORVIN_PACKAGE_MAINTAINER "Quorvin Software <packages@quorvin.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${QUORVIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local desktop time tracking and billing reports")
# The long description, wrapped for dpkg's 80 columns; the package puts the summary above it.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quorvin Time Tracker records the time you work for clients and projects,"
  "with a running timer that survives restarts or as manual entries, keeps"
  "everything in one SQLite data file, and turns it into billing reports on"
  "screen, as CSV and as PDF. It watches for idle time, backs up and restores"
  "its data file, and starts or stops the timer from the launcher and from the"
  "file manager's context menu.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # An installer for the current user, from our own NSIS template (packaging/windows): no
  # administrator rights, the context-menu entries registered and removed again by the uninstaller.
  # makensis also runs on Linux, so the cross build makes and checks it under Wine.
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quorvin Time Tracker")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Quorvin Time Tracker")
  set(CPACK_NSIS_PACKAGE_NAME "Quorvin Time Tracker")
  set(CPACK_NSIS_DISPLAY_NAME "Quorvin Time Tracker")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/platform/windows/quorvin-time-tracker.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/src/platform/windows/quorvin-time-tracker.ico)
  set(CPACK_PACKAGE_FILE_NAME "quorvin-time-tracker-${PROJECT_VERSION}-windows-x64")
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows/remove_staged_registry_file.cmake)
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps (Qt Widgets, Charts and SVG among them: libqt6charts6,
# libqt6svg6); Qt's platform plugins are loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
