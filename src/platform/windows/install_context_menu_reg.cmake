# Writes the Explorer context-menu registry file for an installed executable. cmake --install runs it
# with the prefix installed into; it also runs on its own:
#   cmake -DQUORVIN_REG_EXE=C:/Apps/bin/quorvin-time-tracker.exe -DQUORVIN_REG_OUTPUT=menu.reg -P install_context_menu_reg.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED QUORVIN_REG_TEMPLATE)
  set(QUORVIN_REG_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/quick_start_context_menu.reg.in")
endif()
if(NOT DEFINED QUORVIN_REG_EXE)
  set(QUORVIN_REG_EXE "${CMAKE_INSTALL_PREFIX}/${QUORVIN_REG_BINDIR}/quorvin-time-tracker.exe")
endif()
if(NOT DEFINED QUORVIN_REG_OUTPUT)
  set(QUORVIN_REG_OUTPUT "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUORVIN_REG_DATADIR}/quick_start_context_menu.reg")
endif()

# Explorer wants the native form; inside a .reg string every backslash is doubled.
string(REPLACE "/" "\\" native_exe "${QUORVIN_REG_EXE}")
string(REPLACE "\\" "\\\\" REG_EXE "${native_exe}")
configure_file("${QUORVIN_REG_TEMPLATE}" "${QUORVIN_REG_OUTPUT}" @ONLY NEWLINE_STYLE CRLF)
message(STATUS "Installing: ${QUORVIN_REG_OUTPUT}")
