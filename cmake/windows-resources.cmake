# The resources of the Windows programs, compiled by the toolchain's windres (CMake's RC
# language): a version resource per program from the project's version, and for the station
# its icon and its application manifest as well (src/frontend/win32/vistaro.rc.in).

# Writes the version resource of `program` (.exe) and names it in `out`: product "Vistaro", the
# project's version as file and product version, `description` as the file description that
# Explorer and the Task Manager show, the program's file name, and the licence line of
# --version. No company: the project is its developers'.
function(vistaro_version_rc program description out)
  set(VISTARO_RC_NAME ${program})
  set(VISTARO_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${program}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  set(${out} ${rc} PARENT_SCOPE)
endfunction()

# The version resource built into the target of the program of the same name.
function(vistaro_version_resource target description)
  vistaro_version_rc(${target} "${description}" rc)
  target_sources(${target} PRIVATE ${rc})
endfunction()
