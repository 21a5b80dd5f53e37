# Each subsystem folder under src/ contributes its sources by a fixed rule, so that a new
# unit needs no build edit. The views of the windows go into verbaluce_ui: on Linux the files
# whose name ends in "_qt" (the Qt views and the other Qt parts); on Windows each "_win32" file
# beside a "_qt" file of the same name (its Win32 twin). Every other source, the windows'
# behaviour units included, goes into the toolkit-free verbaluce_core.

function(verbaluce_is_ui_source file out)
  get_filename_component(base "${file}" NAME_WE)
  get_filename_component(dir "${file}" DIRECTORY)
  set(${out} FALSE PARENT_SCOPE)
  if(WIN32)
    string(REGEX REPLACE "_win32$" "" stem "${base}")
    if(NOT stem STREQUAL base AND EXISTS "${dir}/${stem}_qt.cpp")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  elseif(base MATCHES "_qt$")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Platform files carry their platform or library in their name: each edition compiles its own
# and leaves the others out. Every other file is portable.
if(WIN32)
  set(VERBALUCE_FOREIGN_PLATFORM_SUFFIXES posix icu libzip openssl fontconfig qt)
else()
  set(VERBALUCE_FOREIGN_PLATFORM_SUFFIXES win32 gcrypt)
endif()

function(verbaluce_is_foreign_platform_source file out)
  get_filename_component(base "${file}" NAME_WE)
  set(${out} FALSE PARENT_SCOPE)
  foreach(suffix IN LISTS VERBALUCE_FOREIGN_PLATFORM_SUFFIXES)
    if(base MATCHES "_${suffix}$")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(verbaluce_add_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(base "${src}" NAME_WE)
    if(base MATCHES "^program_main_")
      continue()  # the start program's main(), see the verbaluce-autorun target
    endif()
    verbaluce_is_foreign_platform_source("${src}" foreign)
    if(foreign)
      continue()
    endif()
    verbaluce_is_ui_source("${src}" is_ui)
    if(is_ui)
      if(TARGET verbaluce_ui)
        target_sources(verbaluce_ui PRIVATE "${src}")
      endif()
    else()
      target_sources(verbaluce_core PRIVATE "${src}")
    endif()
  endforeach()
endfunction()
