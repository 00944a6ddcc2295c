# Writes OUT, the definition of quire::VersionText: VERSION, and the commit
# when SOURCE_DIR is the top of a git checkout (not when it is a tarball
# unpacked inside some other repository). Run at every build with
#   cmake -DVERSION=... -DSOURCE_DIR=... -DGIT=... -DOUT=... -P build_info.cmake
# OUT is rewritten only when its text changes, so an unchanged commit
# rebuilds nothing.
cmake_minimum_required(VERSION 3.25)
set(text "${VERSION}")
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
        OUTPUT_VARIABLE describe RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND describe)
        set(text "${VERSION} (git ${describe})")
      endif()
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT
"// Written by cmake/build_info.cmake at build time.
#include \"shell/build_info.h\"

namespace quire {

const char* const VersionText = \"@text@\";

}  // namespace quire
" @ONLY)
