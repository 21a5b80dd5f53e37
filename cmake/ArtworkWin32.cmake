# The Windows edition's artwork: tools/make-artwork, a Qt program of the Linux build, paints it on
# the build host (--windows) into the files that the start program's resource script compiles in.
#   VERBALUCE_HOST_ARTWORK_TOOL  the host's verbaluce-make-artwork; by default the one of the Linux
#                                build in VERBALUCE_HOST_BUILD_DIR, when it is there
#   VERBALUCE_ARTWORK_FILES      or a folder that holds the painted files already
# Sets VERBALUCE_WIN32_ARTWORK_DIR (empty when neither is at hand) and VERBALUCE_WIN32_ARTWORK_FILES,
# and defines verbaluce_add_program_resources(TARGET): the start program's resource script (the
# artwork, the icon, the manifest, the version) compiled into a target of any folder.

set(VERBALUCE_HOST_BUILD_DIR "${CMAKE_SOURCE_DIR}/build" CACHE PATH
    "The Linux build of this source whose programs the Windows build runs on the build host")
set(VERBALUCE_HOST_ARTWORK_TOOL "" CACHE FILEPATH "The build host's verbaluce-make-artwork")
set(VERBALUCE_ARTWORK_FILES "" CACHE PATH "A folder of the Windows edition's painted artwork files")

set(_artwork_names cover.bmp image-list.bmp portrait.bmp wrong-cd-buttons.bmp program.ico)
set(VERBALUCE_WIN32_ARTWORK_DIR "")
set(VERBALUCE_WIN32_ARTWORK_FILES "")

function(verbaluce_add_program_resources target)
  set(script "${CMAKE_SOURCE_DIR}/src/app/autorun_win32.rc")
  target_sources(${target} PRIVATE "${script}")
  set_source_files_properties("${script}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
      "${VERBALUCE_WIN32_ARTWORK_FILES};${CMAKE_SOURCE_DIR}/src/app/autorun_win32.manifest;${CMAKE_SOURCE_DIR}/src/ui/artwork_resource_ids.h")
  target_include_directories(${target} PRIVATE "${VERBALUCE_WIN32_ARTWORK_DIR}" "${CMAKE_SOURCE_DIR}/src/app")
  if(TARGET verbaluce_win32_artwork)
    add_dependencies(${target} verbaluce_win32_artwork)
  endif()
endfunction()

if(VERBALUCE_ARTWORK_FILES)
  enable_language(RC)
  set(VERBALUCE_WIN32_ARTWORK_DIR "${VERBALUCE_ARTWORK_FILES}")
  foreach(name IN LISTS _artwork_names)
    if(NOT EXISTS "${VERBALUCE_ARTWORK_FILES}/${name}")
      message(FATAL_ERROR "VERBALUCE_ARTWORK_FILES: ${VERBALUCE_ARTWORK_FILES}/${name} is missing")
    endif()
    list(APPEND VERBALUCE_WIN32_ARTWORK_FILES "${VERBALUCE_ARTWORK_FILES}/${name}")
  endforeach()
  return()
endif()

set(_tool "${VERBALUCE_HOST_ARTWORK_TOOL}")
if(NOT _tool AND EXISTS "${VERBALUCE_HOST_BUILD_DIR}/verbaluce-make-artwork")
  set(_tool "${VERBALUCE_HOST_BUILD_DIR}/verbaluce-make-artwork")
endif()
if(NOT _tool)
  message(WARNING "The start program verbaluce-autorun.exe is not built: its artwork is painted by the "
                  "Linux build's verbaluce-make-artwork, which is not at ${VERBALUCE_HOST_BUILD_DIR}. Build "
                  "the Linux edition first, or set VERBALUCE_HOST_ARTWORK_TOOL or VERBALUCE_ARTWORK_FILES.")
  return()
endif()

enable_language(RC)
set(VERBALUCE_WIN32_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork")
foreach(name IN LISTS _artwork_names)
  list(APPEND VERBALUCE_WIN32_ARTWORK_FILES "${VERBALUCE_WIN32_ARTWORK_DIR}/${name}")
endforeach()
# Painting needs a GUI application object; the offscreen platform needs no display.
add_custom_command(
  OUTPUT ${VERBALUCE_WIN32_ARTWORK_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "${_tool}" --windows "${VERBALUCE_WIN32_ARTWORK_DIR}"
  DEPENDS "${_tool}"
  COMMENT "Painting the artwork on the build host"
  VERBATIM)
add_custom_target(verbaluce_win32_artwork DEPENDS ${VERBALUCE_WIN32_ARTWORK_FILES})
