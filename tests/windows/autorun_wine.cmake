# The start program's Windows edition under Wine, on demo discs, each test on a virtual X screen
# of its own, all in one Wine prefix (made on the first run): win32_views_test.sh runs the views'
# tests (GoogleTest) in a disc's root folder; autorun_wine_test.sh drives the real
# verbaluce-autorun.exe as a disc carries it (stripped) end to end, its launches recorded by
# verbaluce-record-shell.exe. The discs are made and the pictures taken by the Linux build's tools
# (VERBALUCE_HOST_BUILD_DIR, which ./test --windows builds); without them, or without Wine, Xvfb
# or xdotool, the tests fail: a test that cannot run is no test that passed.
if(NOT TARGET verbaluce-autorun)
  return()
endif()

set(_prefix "${CMAKE_BINARY_DIR}/wine-test-prefix")
# One prefix: the two tests never run at the same time.
set(_wine_tests_properties TIMEOUT 300 LABELS windows RESOURCE_LOCK verbaluce_wine_test_prefix)

if(TARGET gtest)
  add_executable(win32_views_test "${CMAKE_CURRENT_LIST_DIR}/win32_views_test.cpp")
  verbaluce_add_program_resources(win32_views_test)
  target_link_libraries(win32_views_test PRIVATE verbaluce_app_views gtest)
endif()

# Each with Wine set to the oldest Windows the programs support and to Windows 10.
foreach(version IN ITEMS win7 win10)
  if(TARGET win32_views_test)
    add_test(NAME win32_views_${version}
             COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/win32_views_test.sh" $<TARGET_FILE:win32_views_test> "${_prefix}"
                     "${VERBALUCE_HOST_BUILD_DIR}" "${CMAKE_BINARY_DIR}/win32-views-test-${version}")
    set_tests_properties(win32_views_${version} PROPERTIES ${_wine_tests_properties}
                         ENVIRONMENT "VERBALUCE_WINE_VERSION=${version}")
  endif()
  add_test(NAME autorun_wine_${version}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/autorun_wine_test.sh" "${VERBALUCE_DISC_PROGRAM}"
                   $<TARGET_FILE:verbaluce-record-shell> "${_prefix}" "${VERBALUCE_HOST_BUILD_DIR}"
                   "${CMAKE_BINARY_DIR}/autorun-wine-test-${version}" "${CMAKE_BINARY_DIR}/screenshots/${version}")
  set_tests_properties(autorun_wine_${version} PROPERTIES ${_wine_tests_properties}
                       ENVIRONMENT "VERBALUCE_WINE_VERSION=${version}")
endforeach()
