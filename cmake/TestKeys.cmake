# Two RSA key pairs for the tests, made at configure time with the openssl tool (as the demo key
# is) and compiled into the header test_keys.h, so that every edition's tests sign their discs
# with the same numbers and none needs a key generator of its own.

set(VERBALUCE_TEST_KEY_DIR "${CMAKE_BINARY_DIR}/test-keys")
file(MAKE_DIRECTORY "${VERBALUCE_TEST_KEY_DIR}")

# verbaluce_test_key(NAME PREFIX): sets PREFIX_MODULUS, PREFIX_PUBLIC_EXPONENT and
# PREFIX_PRIVATE_EXPONENT (hexadecimal, most significant digit first) of the key NAME.pem.
function(verbaluce_test_key name prefix)
  set(pem "${VERBALUCE_TEST_KEY_DIR}/${name}.pem")
  if(NOT EXISTS "${pem}")
    execute_process(COMMAND ${OPENSSL_TOOL} genrsa -out "${pem}" 512 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "openssl genrsa failed for the test key ${name}")
    endif()
  endif()
  execute_process(COMMAND ${OPENSSL_TOOL} rsa -in "${pem}" -noout -text OUTPUT_VARIABLE text ERROR_QUIET)
  foreach(part modulus privateExponent)
    string(REGEX MATCH "${part}:\n([0-9a-f: \n]+)" _ "${text}")
    string(REGEX REPLACE "[: \n]" "" hex "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^0+" "" hex "${hex}")
    string(TOUPPER "${part}" upper)
    set(${prefix}_${upper} "${hex}" PARENT_SCOPE)
  endforeach()
  string(REGEX MATCH "publicExponent: [0-9]+ \\(0x([0-9a-f]+)\\)" _ "${text}")
  set(${prefix}_PUBLIC_EXPONENT "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

verbaluce_test_key(signing VERBALUCE_TEST_SIGNING_KEY)
verbaluce_test_key(other VERBALUCE_TEST_OTHER_KEY)
configure_file("${CMAKE_SOURCE_DIR}/cmake/test_keys.h.in" "${VERBALUCE_GENERATED_DIR}/test_keys.h" @ONLY)
