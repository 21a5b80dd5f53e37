# The floors of src/, each folder a library of its own. A floor may include and link only itself
# and the floors it stands on, and what those stand on: base <- objstream, diag <- search,
# verify <- app; search and verify never reach each other. The window-toolkit helpers (src/ui)
# stand on base and serve the views only. This table is the one place of these rules: the
# libraries below link by it, and the include check of the tests (floor_includes) reads it.
set(VERBALUCE_CORE_FLOORS base objstream diag search verify app)
set(VERBALUCE_FLOOR_ON_base)
set(VERBALUCE_FLOOR_ON_objstream base)
set(VERBALUCE_FLOOR_ON_diag base)
set(VERBALUCE_FLOOR_ON_search objstream diag)
set(VERBALUCE_FLOOR_ON_verify objstream diag)
set(VERBALUCE_FLOOR_ON_app search verify)
set(VERBALUCE_FLOOR_ON_ui base)

# verbaluce_floor_reach(FLOOR OUT): the floors that FLOOR stands on, directly or not.
function(verbaluce_floor_reach floor out)
  set(reach)
  set(pending ${VERBALUCE_FLOOR_ON_${floor}})
  while(pending)
    list(POP_FRONT pending below)
    if(NOT below IN_LIST reach)
      list(APPEND reach ${below})
      list(APPEND pending ${VERBALUCE_FLOOR_ON_${below}})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# Each floor contributes its sources by a fixed rule, so that a new unit needs no build edit.
# The views of the windows are the toolkit's files of a floor: on Linux the files whose name ends
# in "_qt" (the Qt views and the other Qt parts); on Windows each "_win32" file beside a "_qt" file
# of the same name (its Win32 twin). They form the floor's second library, verbaluce_FLOOR_views,
# on the floor itself, the toolkit helpers and the views of the floors below. Every other source,
# the windows' behaviour units included, goes into the toolkit-free verbaluce_FLOOR. Every file of
# src/ui goes into verbaluce_ui.

function(verbaluce_is_view_source file out)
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

# verbaluce_floor_sources(FLOOR CORE_OUT VIEWS_OUT): the edition's sources of src/FLOOR, parted
# into the toolkit-free ones and the views.
function(verbaluce_floor_sources name core_out views_out)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp")
  set(core)
  set(views)
  foreach(src IN LISTS sources)
    get_filename_component(base "${src}" NAME_WE)
    if(base MATCHES "^program_main_")
      continue()  # the start program's main(), see the verbaluce-autorun target
    endif()
    verbaluce_is_foreign_platform_source("${src}" foreign)
    if(foreign)
      continue()
    endif()
    verbaluce_is_view_source("${src}" is_view)
    if(is_view)
      list(APPEND views "${src}")
    else()
      list(APPEND core "${src}")
    endif()
  endforeach()
  set(${core_out} ${core} PARENT_SCOPE)
  set(${views_out} ${views} PARENT_SCOPE)
endfunction()

# verbaluce_add_floor(FLOOR): the library verbaluce_FLOOR, linking the floors it stands on, and,
# where the windows are built and the floor has views, verbaluce_FLOOR_views.
function(verbaluce_add_floor name)
  verbaluce_floor_sources(${name} core views)
  add_library(verbaluce_${name} STATIC ${core})
  set_target_properties(verbaluce_${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  foreach(below IN LISTS VERBALUCE_FLOOR_ON_${name})
    target_link_libraries(verbaluce_${name} PUBLIC verbaluce_${below})
  endforeach()
  if(NOT views OR NOT TARGET verbaluce_ui)
    return()
  endif()
  add_library(verbaluce_${name}_views STATIC ${views})
  target_link_libraries(verbaluce_${name}_views PUBLIC verbaluce_${name} verbaluce_ui)
  verbaluce_floor_reach(${name} reach)
  foreach(below IN LISTS reach)
    if(TARGET verbaluce_${below}_views)
      target_link_libraries(verbaluce_${name}_views PUBLIC verbaluce_${below}_views)
    endif()
  endforeach()
endfunction()

# verbaluce_add_ui_floor(LIBRARY...): verbaluce_ui, every file of src/ui of the edition, on base
# and the toolkit's libraries.
function(verbaluce_add_ui_floor)
  verbaluce_floor_sources(ui core views)
  add_library(verbaluce_ui STATIC ${core} ${views})
  target_link_libraries(verbaluce_ui PUBLIC verbaluce_base ${ARGN})
endfunction()
