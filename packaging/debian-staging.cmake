# Run by CPack between installing into its staging folder and packing it
# (CPACK_PRE_BUILD_SCRIPTS): what Debian policy asks of a .deb beyond what
# `cmake --install` gives.
#  - The binary is stripped as dh_strip strips it: symbols, and the .comment
#    and .note sections that only say which compiler made it.
#  - Manual pages are compressed with gzip -9n (no name or time in the
#    header, so the same page always gives the same bytes).
#  - The Debian changelog, compressed, goes beside the copyright file; in a
#    native package such as this one it is called changelog.gz.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${status}")
  endif()
endfunction()

if(NOT CPACK_LODEWISE_STRIP)
  message(FATAL_ERROR "no strip program was found when the build was configured")
endif()
run("${CPACK_LODEWISE_STRIP}" --remove-section=.comment --remove-section=.note
    "${root}/${CPACK_LODEWISE_BINDIR}/lodewise")

find_program(GZIP gzip REQUIRED)
file(GLOB manual_pages "${root}/${CPACK_LODEWISE_MANDIR}/man*/*")
foreach(page IN LISTS manual_pages)
  run("${GZIP}" -9nf "${page}")
endforeach()

set(changelog "${root}/${CPACK_LODEWISE_DOCDIR}/changelog")
file(COPY_FILE "${CPACK_LODEWISE_CHANGELOG}" "${changelog}")
file(CHMOD "${changelog}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
run("${GZIP}" -9nf "${changelog}")
