# quorvin_windows_app(TARGET DESCRIPTION text): makes the executable TARGET a Windows window
# application (no console window when Explorer, a shortcut or the context menu starts it) with the
# icon, the version information and the manifest of src/platform/windows. Nothing outside Windows.
#
# The manifest goes in once: Visual C++'s linker embeds it from the .manifest source (with no UAC
# part of its own: the manifest has one); MinGW's windres puts it into the resources, and a MinGW
# whose GCC links a default manifest of its own (MSYS2's does, through default-manifest.o) would give
# the executable a second one, which the linker refuses or, with another language, silently keeps.
# An empty object of that name ahead of GCC's search path takes the default manifest's place.
function(quorvin_windows_app target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  set(windows ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/platform/windows)
  set(QUORVIN_RC_ICON ${windows}/quorvin-time-tracker.ico)
  set(QUORVIN_RC_MANIFEST ${windows}/quorvin-time-tracker.manifest)
  set(QUORVIN_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  get_target_property(QUORVIN_RC_NAME ${target} OUTPUT_NAME)
  if(NOT QUORVIN_RC_NAME)
    set(QUORVIN_RC_NAME ${target})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${windows}/quorvin-time-tracker.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${QUORVIN_RC_ICON};${QUORVIN_RC_MANIFEST}")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  if(MSVC)
    target_sources(${target} PRIVATE ${QUORVIN_RC_MANIFEST})
    # The program's entry stays main() (a window application's default entry wants WinMain).
    target_link_options(${target} PRIVATE /MANIFESTUAC:NO /ENTRY:mainCRTStartup)
  else()
    set_source_files_properties(${rc} PROPERTIES COMPILE_DEFINITIONS QUORVIN_EMBED_MANIFEST)
    set(no_manifest ${CMAKE_BINARY_DIR}/no-default-manifest)
    if(NOT EXISTS ${no_manifest}/default-manifest.o)
      file(MAKE_DIRECTORY ${no_manifest})
      file(WRITE ${no_manifest}/empty.c "/* Stands in for MinGW's default manifest. */\n")
      execute_process(COMMAND ${CMAKE_C_COMPILER} -c ${no_manifest}/empty.c -o ${no_manifest}/default-manifest.o
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "Cannot compile the empty object that stands in for MinGW's default manifest")
      endif()
    endif()
    target_link_options(${target} PRIVATE -B${no_manifest}/)
  endif()
endfunction()
