# What `cmake --install` puts where, by the GNU directory conventions: the
# program, its sample book, its documentation.
install(TARGETS quire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY examples/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quire/sample)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
