# Build settings compiled into the start program and the mastering tool alike.

set(VERBALUCE_REGISTRY_PASSWORD "verbaluce-cd" CACHE STRING
    "Registry password: key-file passphrase and ZIP password (12 lower-case letters and hyphens)")
set(VERBALUCE_DIGEST_MASK "0xA5" CACHE STRING "One-byte mask applied to every file digest (0-255, decimal or 0x hex)")
set(VERBALUCE_TRUSTED_KEY "" CACHE FILEPATH
    "PEM public key that the disc's signing key must equal; empty: a demo key pair made at configure time")
set(VERBALUCE_TRUSTED_ED25519_KEY "" CACHE FILEPATH
    "PEM Ed25519 public key whose signature of registry.sig a disc must carry in registry.sig.ed25519; empty: none required")

if(NOT VERBALUCE_REGISTRY_PASSWORD MATCHES "^[a-z-]+$")
  message(FATAL_ERROR "VERBALUCE_REGISTRY_PASSWORD must consist of lower-case letters and hyphens")
endif()
string(LENGTH "${VERBALUCE_REGISTRY_PASSWORD}" _pw_len)
if(NOT _pw_len EQUAL 12)
  message(FATAL_ERROR "VERBALUCE_REGISTRY_PASSWORD must be 12 characters long")
endif()
if(VERBALUCE_REGISTRY_PASSWORD STREQUAL "verbaluce-cd")
  message(WARNING "VERBALUCE_REGISTRY_PASSWORD is the demo password; set your own for a published disc")
endif()

math(EXPR VERBALUCE_DIGEST_MASK_VALUE "${VERBALUCE_DIGEST_MASK}" OUTPUT_FORMAT DECIMAL)
if(VERBALUCE_DIGEST_MASK_VALUE LESS 0 OR VERBALUCE_DIGEST_MASK_VALUE GREATER 255)
  message(FATAL_ERROR "VERBALUCE_DIGEST_MASK must be a number from 0 to 255")
endif()

set(VERBALUCE_DEMO_KEY_DIR "${CMAKE_BINARY_DIR}/demo-keys")
if(VERBALUCE_TRUSTED_KEY STREQUAL "")
  find_program(OPENSSL_TOOL openssl REQUIRED)
  if(NOT EXISTS "${VERBALUCE_DEMO_KEY_DIR}/private.pem" OR NOT EXISTS "${VERBALUCE_DEMO_KEY_DIR}/public.pem")
    file(MAKE_DIRECTORY "${VERBALUCE_DEMO_KEY_DIR}")
    execute_process(COMMAND ${OPENSSL_TOOL} genrsa -out "${VERBALUCE_DEMO_KEY_DIR}/private.pem" 512
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "openssl genrsa failed")
    endif()
    file(CHMOD "${VERBALUCE_DEMO_KEY_DIR}/private.pem" PERMISSIONS OWNER_READ OWNER_WRITE)
    execute_process(COMMAND ${OPENSSL_TOOL} rsa -in "${VERBALUCE_DEMO_KEY_DIR}/private.pem" -pubout
                            -out "${VERBALUCE_DEMO_KEY_DIR}/public.pem"
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "openssl rsa -pubout failed")
    endif()
  endif()
  set(VERBALUCE_TRUSTED_KEY_FILE "${VERBALUCE_DEMO_KEY_DIR}/public.pem")
  set(VERBALUCE_DEMO_PRIVATE_KEY "${VERBALUCE_DEMO_KEY_DIR}/private.pem")
  message(STATUS "Trusted signing key: demo key in ${VERBALUCE_DEMO_KEY_DIR}")
else()
  set(VERBALUCE_TRUSTED_KEY_FILE "${VERBALUCE_TRUSTED_KEY}")
  set(VERBALUCE_DEMO_PRIVATE_KEY "")
endif()
# The trusted key's numbers are compiled in, so that a reader needs no PEM parser.
find_program(OPENSSL_TOOL openssl REQUIRED)
execute_process(COMMAND ${OPENSSL_TOOL} rsa -pubin -in "${VERBALUCE_TRUSTED_KEY_FILE}" -noout -text
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _key_text ERROR_QUIET)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "VERBALUCE_TRUSTED_KEY (${VERBALUCE_TRUSTED_KEY_FILE}) is not a PEM RSA public key")
endif()
execute_process(COMMAND ${OPENSSL_TOOL} rsa -pubin -in "${VERBALUCE_TRUSTED_KEY_FILE}" -noout -modulus
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _modulus ERROR_QUIET)
string(REGEX MATCH "Modulus=([0-9A-Fa-f]+)" _ "${_modulus}")
set(VERBALUCE_TRUSTED_KEY_MODULUS "${CMAKE_MATCH_1}")
string(REGEX MATCH "Exponent: [0-9]+ \\(0x([0-9A-Fa-f]+)\\)" _ "${_key_text}")
set(VERBALUCE_TRUSTED_KEY_EXPONENT "${CMAKE_MATCH_1}")
if(VERBALUCE_TRUSTED_KEY_MODULUS STREQUAL "" OR VERBALUCE_TRUSTED_KEY_EXPONENT STREQUAL "")
  message(FATAL_ERROR "Cannot read the modulus and exponent of ${VERBALUCE_TRUSTED_KEY_FILE}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VERBALUCE_TRUSTED_KEY_FILE}")

# The second signature: the Ed25519 key's 32 bytes are compiled in, as the openssl tool prints them.
set(VERBALUCE_REQUIRE_ED25519_SIGNATURE false)
set(VERBALUCE_TRUSTED_ED25519_KEY_BYTES "")
if(NOT VERBALUCE_TRUSTED_ED25519_KEY STREQUAL "")
  execute_process(COMMAND ${OPENSSL_TOOL} pkey -pubin -in "${VERBALUCE_TRUSTED_ED25519_KEY}" -noout -text
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _ed25519_text ERROR_QUIET)
  string(REGEX MATCH "^ED25519 Public-Key:\npub:\n([0-9a-f: \n]+)$" _ "${_ed25519_text}")
  string(REGEX REPLACE "[: \n]" "" _ed25519_hex "${CMAKE_MATCH_1}")
  string(LENGTH "${_ed25519_hex}" _ed25519_digits)
  if(NOT _rc EQUAL 0 OR NOT _ed25519_digits EQUAL 64)
    message(FATAL_ERROR "VERBALUCE_TRUSTED_ED25519_KEY (${VERBALUCE_TRUSTED_ED25519_KEY}) is not a PEM Ed25519 public key")
  endif()
  # The Windows edition's library cannot take a key whose last four bytes are zero but for the top
  # bit (about one key in 2^31; src/base/crypto_gcrypt.cpp).
  string(SUBSTRING "${_ed25519_hex}" 56 8 _ed25519_top)
  if(_ed25519_top MATCHES "^000000[08]0$")
    message(FATAL_ERROR "VERBALUCE_TRUSTED_ED25519_KEY (${VERBALUCE_TRUSTED_ED25519_KEY}): the Windows edition cannot verify with this key; make another")
  endif()
  string(REGEX REPLACE "(..)" "0x\\1, " VERBALUCE_TRUSTED_ED25519_KEY_BYTES "${_ed25519_hex}")
  set(VERBALUCE_REQUIRE_ED25519_SIGNATURE true)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VERBALUCE_TRUSTED_ED25519_KEY}")
  message(STATUS "Ed25519 signature required: ${VERBALUCE_TRUSTED_ED25519_KEY}")
endif()

set(VERBALUCE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in" "${VERBALUCE_GENERATED_DIR}/build_settings.h" @ONLY)
