# Run by CPack once the files are staged and before the Windows installer is made of them: the
# context-menu registry file that `cmake --install` wrote names the executable in the staging folder,
# which no user has; the installer registers the entries itself, for the folder the user installs into.
file(REMOVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/share/quorvin-time-tracker/quick_start_context_menu.reg")
