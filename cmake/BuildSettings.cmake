# Build settings. The two profiles differ only in their defaults and in
# whether the development knobs exist: a release build refuses them.
set(TALVO_PROFILE "development" CACHE STRING "development or release")
set_property(CACHE TALVO_PROFILE PROPERTY STRINGS development release)

if(TALVO_PROFILE STREQUAL "development")
  set(_api "https://api.talvo.test")
  set(_web "https://talvo.test")
  set(_spotify_accounts "https://accounts.spotify.talvo.test")
  set(_spotify_api "https://api.spotify.talvo.test")
  set(_connect_to "api.talvo.test:443:127.0.0.1:8443,talvo.test:443:127.0.0.1:8443,accounts.spotify.talvo.test:443:127.0.0.1:8443,api.spotify.talvo.test:443:127.0.0.1:8443")
  set(_ca "${CMAKE_BINARY_DIR}/emulator-state/ca.crt")
elseif(TALVO_PROFILE STREQUAL "release")
  set(_api "https://api.talvo.gg")
  set(_web "https://talvo.gg")
  set(_spotify_accounts "https://accounts.spotify.com")
  set(_spotify_api "https://api.spotify.com")
  set(_connect_to "")
  set(_ca "")
else()
  message(FATAL_ERROR "TALVO_PROFILE must be development or release, not '${TALVO_PROFILE}'")
endif()

set(TALVO_API_ORIGIN "${_api}" CACHE STRING "https origin of the game services")
set(TALVO_WEB_ORIGIN "${_web}" CACHE STRING "https origin of the game's web site")
set(TALVO_SPOTIFY_ACCOUNTS_ORIGIN "${_spotify_accounts}" CACHE STRING "https origin of the Spotify accounts service")
set(TALVO_SPOTIFY_API_ORIGIN "${_spotify_api}" CACHE STRING "https origin of the Spotify Web API")
# The release key. A development build trusts a key pair generated once into its
# build tree (never committed), the one the services emulator signs its releases
# with. A release build takes the publisher's key from these settings and never
# generates one; left empty, it verifies no release at all (fail closed).
set(_generated_KEY_ID "")
set(_generated_PUBLIC_KEY "")
if(TALVO_PROFILE STREQUAL "development")
  set(TALVO_DEV_RELEASE_KEY_DIR "${CMAKE_BINARY_DIR}/emulator-state/release-key")
  find_program(TALVO_NODE node REQUIRED)
  if(NOT EXISTS "${TALVO_DEV_RELEASE_KEY_DIR}/key-id" OR NOT EXISTS "${TALVO_DEV_RELEASE_KEY_DIR}/public-key")
    execute_process(
      COMMAND ${TALVO_NODE} ${CMAKE_CURRENT_LIST_DIR}/../tools/release-signer/keygen.mjs ${TALVO_DEV_RELEASE_KEY_DIR}
      RESULT_VARIABLE _keygen_status OUTPUT_QUIET ERROR_VARIABLE _keygen_error)
    if(NOT _keygen_status EQUAL 0)
      message(FATAL_ERROR "cannot generate the development release key: ${_keygen_error}")
    endif()
  endif()
  file(STRINGS "${TALVO_DEV_RELEASE_KEY_DIR}/key-id" _generated_KEY_ID LIMIT_COUNT 1)
  file(STRINGS "${TALVO_DEV_RELEASE_KEY_DIR}/public-key" _generated_PUBLIC_KEY LIMIT_COUNT 1)
  # A regenerated key pair (its directory was removed) reconfigures the build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${TALVO_DEV_RELEASE_KEY_DIR}/key-id" "${TALVO_DEV_RELEASE_KEY_DIR}/public-key")
endif()
set(TALVO_RELEASE_KEY_ID "${_generated_KEY_ID}" CACHE STRING "identifier of the release signing key")
set(TALVO_RELEASE_PUBLIC_KEY "${_generated_PUBLIC_KEY}" CACHE STRING "base64 Ed25519 public key that signs client releases")
if(TALVO_PROFILE STREQUAL "development")
  # The settings follow the generated key unless someone chose another one: a
  # value that is still the one generated last time, or empty (a build tree
  # older than the generated key), moves along.
  foreach(setting KEY_ID PUBLIC_KEY)
    if("${TALVO_RELEASE_${setting}}" STREQUAL "" OR
       "${TALVO_RELEASE_${setting}}" STREQUAL "${_TALVO_GENERATED_RELEASE_${setting}}")
      get_property(_doc CACHE TALVO_RELEASE_${setting} PROPERTY HELPSTRING)
      set(TALVO_RELEASE_${setting} "${_generated_${setting}}" CACHE STRING "${_doc}" FORCE)
    endif()
    set(_TALVO_GENERATED_RELEASE_${setting} "${_generated_${setting}}" CACHE INTERNAL "")
  endforeach()
elseif(NOT "${_TALVO_GENERATED_RELEASE_KEY_ID}" STREQUAL "" AND
       TALVO_RELEASE_KEY_ID STREQUAL "${_TALVO_GENERATED_RELEASE_KEY_ID}")
  message(FATAL_ERROR "a release build must not trust the development release key; set TALVO_RELEASE_KEY_ID and TALVO_RELEASE_PUBLIC_KEY")
endif()
set(TALVO_JRE_SHA256_LINUX_X64 "" CACHE STRING "SHA-256 of the Java runtime archive for Linux x64")
set(TALVO_JRE_MAX_BYTES 536870912 CACHE STRING "Most bytes a Java runtime archive download may bring")
string(LENGTH "${TALVO_JRE_MAX_BYTES}" _jre_max_digits)
if(NOT TALVO_JRE_MAX_BYTES MATCHES "^[1-9][0-9]*$" OR _jre_max_digits GREATER 18)
  message(FATAL_ERROR "TALVO_JRE_MAX_BYTES must be a positive byte count, not '${TALVO_JRE_MAX_BYTES}'")
endif()

# Development-only knobs.
set(TALVO_DEV_CONNECT_TO "${_connect_to}" CACHE STRING "development only: libcurl connect-to entries, comma separated")
set(TALVO_DEV_CA_FILE "${_ca}" CACHE FILEPATH "development only: an extra CA certificate file the transport trusts")
# The loopback port the connect-to setting sends the origins to: where the
# services emulator of tests, benchmarks and scripts/run listens. Empty when
# the build reaches no loopback emulator.
set(TALVO_EMULATOR_PORT "")
if(TALVO_DEV_CONNECT_TO MATCHES "^[^:]+:443:127\\.0\\.0\\.1:([0-9]+)")
  set(TALVO_EMULATOR_PORT ${CMAKE_MATCH_1})
endif()

if(TALVO_PROFILE STREQUAL "release")
  if(TALVO_DEV_CONNECT_TO OR TALVO_DEV_CA_FILE)
    message(FATAL_ERROR "a release build takes no development knobs (TALVO_DEV_CONNECT_TO, TALVO_DEV_CA_FILE)")
  endif()
  set(TALVO_DEVELOPMENT_BUILD 0)
else()
  set(TALVO_DEVELOPMENT_BUILD 1)
endif()

foreach(origin TALVO_API_ORIGIN TALVO_WEB_ORIGIN TALVO_SPOTIFY_ACCOUNTS_ORIGIN TALVO_SPOTIFY_API_ORIGIN)
  if(NOT "${${origin}}" MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${origin} must be an https origin without a path, not '${${origin}}'")
  endif()
endforeach()

if(TALVO_PROFILE STREQUAL "development" AND TALVO_JRE_SHA256_LINUX_X64 STREQUAL "")
  include(${CMAKE_CURRENT_LIST_DIR}/DevRuntimeArchive.cmake)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
