# The program as a web page's module: quire.js and quire.wasm, with the
# sample book preloaded (quire.data) as /books/sample. tools/build-web.sh
# builds it and puts it together with the page.
add_executable(quire src/web_main.cpp)
target_link_libraries(quire PRIVATE quire_shell quire_product_flags)
set(QUIRE_WEB_LINK_OPTIONS
  # Every screen keeps its own waiting loop: a wait suspends the program
  # and lets the browser run.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE=1
  -sEXPORT_NAME=createQuire
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']"
  "-sEXPORTED_FUNCTIONS=['_main','_quire_audio_start','_quire_audio_render']"
  --preload-file ${CMAKE_SOURCE_DIR}/examples/sample@/books/sample
)
target_link_options(quire PRIVATE ${QUIRE_WEB_LINK_OPTIONS})
set_property(TARGET quire APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/examples/sample/BOOK.CFG)
set_target_properties(quire PROPERTIES SUFFIX ".js")
