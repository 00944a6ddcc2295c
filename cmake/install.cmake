# What `cmake --install` puts where, by the GNU directory conventions: the
# program, its sample book, its documentation.
install(TARGETS quire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY examples/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quire/sample)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page: the version and options filled in at build time, the
# installed paths at install time (a package is installed under its own
# prefix), then gzipped without a time stamp, as Debian policy asks.
set(QUIRE_MANPAGE ${CMAKE_BINARY_DIR}/doc/quire.1)
set(VERSION ${PROJECT_VERSION})
set(SAMPLEDIR "@SAMPLEDIR@")  # kept for the install step
configure_file(doc/quire.1.in ${QUIRE_MANPAGE} @ONLY)
install(CODE "
  set(QUIRE_MANPAGE \"${QUIRE_MANPAGE}\")
  set(QUIRE_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man1\")
  set(QUIRE_SAMPLE_DIR \"${CMAKE_INSTALL_DATADIR}/quire/sample\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/install_manpage.cmake\")")

# Debian wants the copyright and a gzipped changelog beside the README.
set(QUIRE_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${QUIRE_CHANGELOG}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/doc/changelog > ${QUIRE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/changelog
  COMMENT "Changelog")
add_custom_target(quire_changelog ALL DEPENDS ${QUIRE_CHANGELOG})
install(FILES doc/copyright ${QUIRE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
