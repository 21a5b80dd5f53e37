# Each subsystem folder under src/ contributes its sources by a fixed rule, so that a new
# unit needs no build edit: window units and files whose name ends in "_qt" include Qt and
# go into verbaluce_ui; every other source goes into the Qt-free verbaluce_core.

set(VERBALUCE_WINDOW_UNITS
    autorun_main autorun_errorform_unicode SuchVolltext_Unicode SuchThemen_Unicode
    autorun_status autorun_error)

function(verbaluce_is_ui_source file out)
  get_filename_component(base "${file}" NAME_WE)
  if(base IN_LIST VERBALUCE_WINDOW_UNITS OR base MATCHES "_qt$")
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

# Tests: every tests/<folder>/*_test.cpp becomes one executable linked with GoogleTest. Files in
# tests/ui link the windows and run on the offscreen platform. A test file whose name ends in
# "_mt_test.cpp" exercises threads and gets the CTest label "threads";
# every other test is labelled with its folder. A folder may hold a
# CMakeLists.txt of its own instead, which then decides everything for that folder.
function(verbaluce_add_test_folder folder)
  set(dir "${CMAKE_SOURCE_DIR}/tests/${folder}")
  if(EXISTS "${dir}/CMakeLists.txt")
    add_subdirectory("${dir}" "${CMAKE_BINARY_DIR}/tests/${folder}")
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${dir}/*_helpers.cpp" "${CMAKE_SOURCE_DIR}/tests/fixtures/*.cpp")
  foreach(test IN LISTS tests)
    get_filename_component(base "${test}" NAME_WE)
    set(target "${folder}_${base}")
    set(uses_ui FALSE)
    if(folder STREQUAL "ui")
      set(uses_ui TRUE)
    endif()
    if(uses_ui AND NOT VERBALUCE_BUILD_UI)
      continue()
    endif()
    if(uses_ui)
      set(main "${CMAKE_SOURCE_DIR}/tests/main_ui.cpp")
    else()
      set(main "${CMAKE_SOURCE_DIR}/tests/main_core.cpp")
    endif()
    add_executable(${target} "${test}" "${main}" ${helpers})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${target} PRIVATE
        VERBALUCE_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        VERBALUCE_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}"
        VERBALUCE_CD_TOOL="$<TARGET_FILE:verbaluce-cd>")
    if(uses_ui)
      target_link_libraries(${target} PRIVATE verbaluce_ui verbaluce_publisher verbaluce_test_support GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${target} PRIVATE verbaluce_corpus verbaluce_publisher verbaluce_test_support verbaluce_core GTest::gtest GTest::gmock)
    endif()
    add_dependencies(${target} verbaluce-cd)
    # One label a test: the discovered tests' properties cannot carry lists.
    set(label "${folder}")
    if(base MATCHES "_mt_test$")
      set(label threads)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        PROPERTIES LABELS "${label}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
