# The Debian package, built by `cpack -G DEB` in the build directory from
# what `cmake --install` installs.
set(QUIRE_PACKAGE_MAINTAINER "Quire authors <quire@example.org>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quire)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quire authors")
set(CPACK_PACKAGE_CONTACT "${QUIRE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen reader for books made of plain text files")
set(CPACK_PACKAGE_DESCRIPTION
"Quire shows an electronic book made of plain text files, a directory with a
BOOK.CFG and the chapter files it names, on an 80 by 25 cell text screen in
the terminal: a framed title box, a menu of chapters in one, two or three
columns, and a full-screen viewer for each chapter.

The viewer scrolls by line and page through chapters of any length, searches
without regard to case, prints, changes the text and status colours, scrolls
by itself at nine speeds, plays short sound cues and shows a help page. Menu
entries may also run programs, DOS programs through DOSBox. A sample book is
included (quire --sample).")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUIRE_PACKAGE_MAINTAINER}")
# Depends from the libraries the binary links (dpkg-shlibdeps), the ZIP
# library, which it loads when a book in an archive is opened, and expat
# and libxml2, which it loads when an EPUB book's files are read; the audio
# library is opened at run time only when present, and DOSBox runs DOS
# program entries, so both are suggestions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libzip4, libexpat1, libxml2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-2.0-0, dosbox")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
