# Each subsystem folder under src/ contributes its sources by a fixed rule, so that a new
# unit needs no build edit: files whose name ends in "_qt" (the Qt views of the windows and the
# other Qt parts) include Qt and go into verbaluce_ui; every other source, the windows'
# behaviour units included, goes into the Qt-free verbaluce_core.

function(verbaluce_is_ui_source file out)
  get_filename_component(base "${file}" NAME_WE)
  if(base MATCHES "_qt$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Platform files carry their platform or library in their name: each edition compiles its own
# and leaves the others out. Every other file is portable.
if(WIN32)
  set(VERBALUCE_FOREIGN_PLATFORM_SUFFIXES posix icu libzip openssl)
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
    if(base STREQUAL "program_main_qt")
      continue()  # the start program's main(), see the verbaluce-autorun target
    endif()
    verbaluce_is_foreign_platform_source("${src}" foreign)
    if(foreign)
      continue()
    endif()
    verbaluce_is_ui_source("${src}" is_ui)
    if(is_ui)
      if(VERBALUCE_BUILD_UI)
        target_sources(verbaluce_ui PRIVATE "${src}")
      endif()
    else()
      target_sources(verbaluce_core PRIVATE "${src}")
    endif()
  endforeach()
endfunction()
