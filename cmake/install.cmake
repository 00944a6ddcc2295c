# What `cmake --install` puts where, by the GNU directory conventions: the
# program, its sample book, its documentation.
install(TARGETS quire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY examples/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quire/sample)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page: the version and paths filled in, then gzipped without a
# time stamp (so the package is reproducible), as Debian policy asks.
set(QUIRE_MANPAGE ${CMAKE_BINARY_DIR}/doc/quire.1)
set(VERSION ${PROJECT_VERSION})
set(SAMPLEDIR ${QUIRE_SAMPLE_INSTALL_DIR})
configure_file(doc/quire.1.in ${QUIRE_MANPAGE} @ONLY)
add_custom_command(OUTPUT ${QUIRE_MANPAGE}.gz
  COMMAND gzip -9 -n -c ${QUIRE_MANPAGE} > ${QUIRE_MANPAGE}.gz
  DEPENDS ${QUIRE_MANPAGE}
  COMMENT "Manual page")
add_custom_target(quire_manpage ALL DEPENDS ${QUIRE_MANPAGE}.gz)
install(FILES ${QUIRE_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
