# Install step of the manual page, included by cmake_install.cmake: names the
# sample book's directory under the prefix being installed to, and writes
# the page gzipped into man1. QUIRE_MANPAGE, QUIRE_MAN_DIR and
# QUIRE_SAMPLE_DIR (the last two relative to the prefix) come from the
# install rule.
foreach(dir QUIRE_MAN_DIR QUIRE_SAMPLE_DIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(SAMPLEDIR "${QUIRE_SAMPLE_DIR}")
set(staging "${QUIRE_MANPAGE}.installed")
configure_file("${QUIRE_MANPAGE}" "${staging}" @ONLY)
set(target "$ENV{DESTDIR}${QUIRE_MAN_DIR}/quire.1.gz")
message(STATUS "Installing: ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${QUIRE_MAN_DIR}")
execute_process(COMMAND gzip -9 -n -c "${staging}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed")
endif()
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
