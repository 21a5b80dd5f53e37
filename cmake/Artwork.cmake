# The start program's artwork is painted at build time by a program of our own
# (tools/make-artwork) and embedded into verbaluce_ui as the Qt resource "artwork". The same
# program paints the Windows edition's resource files (--windows), with the wrong-CD window's
# pictures that the Qt view draws at run time.

add_executable(verbaluce-make-artwork tools/make-artwork/main.cpp tools/make-artwork/windows_bitmaps.cpp
               src/verify/wrong_cd_artwork_qt.cpp)
set_target_properties(verbaluce-make-artwork PROPERTIES AUTOMOC OFF AUTORCC OFF)
target_include_directories(verbaluce-make-artwork PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(verbaluce-make-artwork PRIVATE Qt6::Gui)

set(VERBALUCE_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork")
set(_artwork_files "${VERBALUCE_ARTWORK_DIR}/cover.jpg" "${VERBALUCE_ARTWORK_DIR}/cover@2x.jpg")
foreach(size 16 32 48 64)
  list(APPEND _artwork_files "${VERBALUCE_ARTWORK_DIR}/icon-${size}.png")
endforeach()
foreach(i 00 01 02 03 04 05 06 07 08 09 10 11)
  list(APPEND _artwork_files "${VERBALUCE_ARTWORK_DIR}/glyph-${i}.png" "${VERBALUCE_ARTWORK_DIR}/glyph-${i}@2x.png")
endforeach()

# Painting needs a GUI application object; the offscreen platform needs no display. Leak reports
# of a sanitizer build are about the toolkit, not our painting, and must not fail the build.
add_custom_command(
  OUTPUT ${_artwork_files} "${VERBALUCE_ARTWORK_DIR}/artwork.qrc"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:verbaluce-make-artwork> "${VERBALUCE_ARTWORK_DIR}"
  DEPENDS verbaluce-make-artwork
  COMMENT "Painting the artwork"
  VERBATIM)

add_custom_command(
  OUTPUT "${VERBALUCE_ARTWORK_DIR}/qrc_artwork.cpp"
  COMMAND Qt6::rcc --name artwork --output qrc_artwork.cpp artwork.qrc
  WORKING_DIRECTORY "${VERBALUCE_ARTWORK_DIR}"
  DEPENDS "${VERBALUCE_ARTWORK_DIR}/artwork.qrc" ${_artwork_files}
  VERBATIM)

set_source_files_properties("${VERBALUCE_ARTWORK_DIR}/qrc_artwork.cpp" PROPERTIES
    GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTORCC ON SKIP_AUTOUIC ON)
target_sources(verbaluce_ui PRIVATE "${VERBALUCE_ARTWORK_DIR}/qrc_artwork.cpp")
