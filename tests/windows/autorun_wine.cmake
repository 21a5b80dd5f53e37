# The start program end to end under Wine (autorun_wine_test.sh): the real verbaluce-autorun.exe
# on demo discs, on a virtual X screen and in a Wine prefix of its own, its launches recorded by
# record-shell.exe. The discs are made and the pictures taken by the Linux build's tools
# (VERBALUCE_HOST_BUILD_DIR); without them, or without Wine, Xvfb or xdotool, the test is skipped.
add_executable(record-shell WIN32 "${CMAKE_CURRENT_LIST_DIR}/record_shell.cpp")
target_link_options(record-shell PRIVATE -municode)

if(TARGET verbaluce-autorun)
  add_test(NAME autorun_wine
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/autorun_wine_test.sh" $<TARGET_FILE:verbaluce-autorun>
                   $<TARGET_FILE:record-shell> "${VERBALUCE_HOST_BUILD_DIR}"
                   "${CMAKE_BINARY_DIR}/autorun-wine-test" "${CMAKE_BINARY_DIR}/screenshots")
  # A new Wine prefix takes its time on the first run.
  set_tests_properties(autorun_wine PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS windows RUN_SERIAL TRUE)
endif()
