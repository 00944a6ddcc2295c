# What `cmake --install` puts where, by the GNU directory conventions: the
# program, its sample book, its documentation.
install(TARGETS quire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY examples/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quire/sample)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(NOT CMAKE_CROSSCOMPILING)
  # Written from the table of options by quire_docgen, so that they name
  # exactly the options the program takes.
  set(QUIRE_GENERATED ${CMAKE_BINARY_DIR}/generated)
  set(QUIRE_MANPAGE ${QUIRE_GENERATED}/quire.1)
  set(QUIRE_COMPLETIONS bash/quire zsh/_quire fish/quire.fish)
  foreach(file IN LISTS QUIRE_COMPLETIONS)
    get_filename_component(shell_dir ${file} DIRECTORY)
    add_custom_command(OUTPUT ${QUIRE_GENERATED}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIRE_GENERATED}/${shell_dir}
      COMMAND quire_docgen_tool ${shell_dir} ${QUIRE_GENERATED}/${file}
      DEPENDS quire_docgen_tool
      COMMENT "Completions for ${shell_dir}"
      VERBATIM)
    list(APPEND QUIRE_DOCS ${QUIRE_GENERATED}/${file})
  endforeach()
  add_custom_command(OUTPUT ${QUIRE_MANPAGE}
    COMMAND quire_docgen_tool man ${CMAKE_SOURCE_DIR}/doc/quire.1.in ${PROJECT_VERSION} ${QUIRE_MANPAGE}
    DEPENDS quire_docgen_tool ${CMAKE_SOURCE_DIR}/doc/quire.1.in
    COMMENT "Manual page"
    VERBATIM)
  add_custom_target(quire_docs ALL DEPENDS ${QUIRE_DOCS} ${QUIRE_MANPAGE})

  install(FILES ${QUIRE_GENERATED}/bash/quire DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${QUIRE_GENERATED}/zsh/_quire DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${QUIRE_GENERATED}/fish/quire.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

  # The installed paths go into the page at install time (a package is
  # installed under a prefix of its own); it is then gzipped without a time
  # stamp, as Debian policy asks.
  install(CODE "
    set(QUIRE_MANPAGE \"${QUIRE_MANPAGE}\")
    set(QUIRE_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man1\")
    set(QUIRE_SAMPLE_DIR \"${CMAKE_INSTALL_DATADIR}/quire/sample\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/install_manpage.cmake\")")
endif()

# Debian wants the copyright and a gzipped changelog beside the README.
set(QUIRE_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${QUIRE_CHANGELOG}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/doc/changelog > ${QUIRE_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/changelog
  COMMENT "Changelog")
add_custom_target(quire_changelog ALL DEPENDS ${QUIRE_CHANGELOG})
install(FILES doc/copyright ${QUIRE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
