# The Windows edition's own files (src/ and tools/ *_win32.cpp) compiled for syntax by the Linux
# build, where a MinGW-w64 cross compiler is installed: a change to a shared header that breaks
# the other edition shows in every build, not only in ./test --windows. The 32-bit compiler comes
# first, as the programs a disc carries are 32-bit. Each file is checked again when it or a header
# it includes changes (target verbaluce_win32_syntax, part of every build).
find_program(VERBALUCE_WIN32_SYNTAX_COMPILER NAMES i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix
             DOC "The MinGW-w64 compiler that checks the syntax of the *_win32.cpp files")
if(NOT VERBALUCE_WIN32_SYNTAX_COMPILER)
  return()
endif()

file(GLOB_RECURSE _win32_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*_win32.cpp"
     "${CMAKE_SOURCE_DIR}/tools/*_win32.cpp")
set(_stamps)
foreach(source IN LISTS _win32_sources)
  file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
  set(stamp "${CMAKE_BINARY_DIR}/win32-syntax/${relative}.checked")
  get_filename_component(stamp_dir "${stamp}" DIRECTORY)
  # The views and the toolkit helpers are built as Unicode windows (verbaluce_ui).
  set(definitions)
  if(relative MATCHES "^src/ui/")
    set(definitions -DUNICODE -D_UNICODE)
  else()
    string(REGEX REPLACE "_win32\\.cpp$" "_qt.cpp" qt_twin "${source}")
    if(EXISTS "${qt_twin}")
      set(definitions -DUNICODE -D_UNICODE)
    endif()
  endif()
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${stamp_dir}"
    COMMAND "${VERBALUCE_WIN32_SYNTAX_COMPILER}" -std=c++20 -fsyntax-only -Wall -Wextra -D_WIN32_WINNT=0x0601 -DWINVER=0x0601 ${definitions}
            -I "${CMAKE_SOURCE_DIR}/src" -I "${VERBALUCE_GENERATED_DIR}"
            -MD -MF "${stamp}.d" -MT "${stamp}" "${source}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS "${source}"
    DEPFILE "${stamp}.d"
    COMMENT "Checking the syntax of ${relative} for Windows"
    VERBATIM)
  list(APPEND _stamps "${stamp}")
endforeach()
add_custom_target(verbaluce_win32_syntax ALL DEPENDS ${_stamps})
