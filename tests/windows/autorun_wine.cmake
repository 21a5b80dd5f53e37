# The start program's Windows edition under Wine, on demo discs, each test on a virtual X screen
# of its own, both in one Wine prefix (made on the first run): win32_views_test.sh runs the views'
# tests (GoogleTest) in a disc's root folder; autorun_wine_test.sh drives the real
# verbaluce-autorun.exe end to end, its launches recorded by verbaluce-record-shell.exe. The discs are made
# and the pictures taken by the Linux build's tools (VERBALUCE_HOST_BUILD_DIR); without them, or
# without Wine, Xvfb or xdotool, the tests are skipped.
if(NOT TARGET verbaluce-autorun)
  return()
endif()

set(_prefix "${CMAKE_BINARY_DIR}/wine-test-prefix")
# One prefix: the two tests never run at the same time.
set(_wine_tests_properties TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS windows RESOURCE_LOCK verbaluce_wine_test_prefix)

if(TARGET gtest)
  add_executable(win32_views_test "${CMAKE_CURRENT_LIST_DIR}/win32_views_test.cpp")
  verbaluce_add_program_resources(win32_views_test)
  target_link_libraries(win32_views_test PRIVATE verbaluce_app_views gtest)
  add_test(NAME win32_views
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/win32_views_test.sh" $<TARGET_FILE:win32_views_test> "${_prefix}"
                   "${VERBALUCE_HOST_BUILD_DIR}" "${CMAKE_BINARY_DIR}/win32-views-test")
  set_tests_properties(win32_views PROPERTIES ${_wine_tests_properties})
endif()

add_test(NAME autorun_wine
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/autorun_wine_test.sh" $<TARGET_FILE:verbaluce-autorun>
                 $<TARGET_FILE:verbaluce-record-shell> "${_prefix}" "${VERBALUCE_HOST_BUILD_DIR}"
                 "${CMAKE_BINARY_DIR}/autorun-wine-test" "${CMAKE_BINARY_DIR}/screenshots")
set_tests_properties(autorun_wine PROPERTIES ${_wine_tests_properties})
