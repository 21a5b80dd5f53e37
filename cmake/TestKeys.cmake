# Two RSA and two Ed25519 key pairs for the tests, made at configure time with the openssl tool (as
# the demo key is) and compiled into the header test_keys.h, so that every edition's tests sign
# their discs with the same numbers and none needs a key generator of its own.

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

# verbaluce_test_ed25519_key(NAME PREFIX): the key pair NAME.pem (private) and NAME.pub.pem
# (public); sets PREFIX_PRIVATE and PREFIX_PUBLIC (hexadecimal, byte by byte) and PREFIX_PEM and
# PREFIX_PUBLIC_PEM (the files).
function(verbaluce_test_ed25519_key name prefix)
  set(pem "${VERBALUCE_TEST_KEY_DIR}/${name}.pem")
  set(public_pem "${VERBALUCE_TEST_KEY_DIR}/${name}.pub.pem")
  if(NOT EXISTS "${pem}" OR NOT EXISTS "${public_pem}")
    execute_process(COMMAND ${OPENSSL_TOOL} genpkey -algorithm ed25519 -out "${pem}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      execute_process(COMMAND ${OPENSSL_TOOL} pkey -in "${pem}" -pubout -out "${public_pem}" RESULT_VARIABLE rc
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "openssl genpkey failed for the Ed25519 test key ${name}")
    endif()
  endif()
  execute_process(COMMAND ${OPENSSL_TOOL} pkey -in "${pem}" -noout -text OUTPUT_VARIABLE text ERROR_QUIET)
  foreach(part priv pub)
    string(REGEX MATCH "${part}:\n([0-9a-f: \n]+)" _ "${text}")
    string(REGEX REPLACE "[: \n]" "" hex "${CMAKE_MATCH_1}")
    string(LENGTH "${hex}" digits)
    if(NOT digits EQUAL 64)
      message(FATAL_ERROR "Cannot read the Ed25519 test key ${pem}")
    endif()
    set(${prefix}_${part} "${hex}" PARENT_SCOPE)
  endforeach()
  set(${prefix}_PEM "${pem}" PARENT_SCOPE)
  set(${prefix}_PUBLIC_PEM "${public_pem}" PARENT_SCOPE)
endfunction()

verbaluce_test_key(signing VERBALUCE_TEST_SIGNING_KEY)
verbaluce_test_key(other VERBALUCE_TEST_OTHER_KEY)
verbaluce_test_ed25519_key(ed25519-signing VERBALUCE_TEST_ED25519_SIGNING_KEY)
verbaluce_test_ed25519_key(ed25519-other VERBALUCE_TEST_ED25519_OTHER_KEY)
configure_file("${CMAKE_SOURCE_DIR}/cmake/test_keys.h.in" "${VERBALUCE_GENERATED_DIR}/test_keys.h" @ONLY)
