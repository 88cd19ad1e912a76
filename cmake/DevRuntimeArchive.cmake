# Development builds: the expected SHA-256 of the Java runtime archive is the
# digest of the archive the services emulator serves. The archive is made from
# the machine's JDK into the emulator's state directory now, at configure
# time (once; later runs reuse it), because the digest is a build setting
# that the generated build_settings.h carries. The emulator makes the same
# bytes itself if the file goes missing (tools/emulator/lib/runtime-archive.mjs).
#
# Sets TALVO_JRE_SHA256_LINUX_X64 for this configure run; the cache entry
# stays empty, so an explicit -DTALVO_JRE_SHA256_LINUX_X64=… still wins.
find_program(TALVO_NODE node)
set(_runtime_archive "${CMAKE_BINARY_DIR}/emulator-state/runtimes/jre-linux-x64.zip")
if(TALVO_NODE)
  execute_process(
    COMMAND ${TALVO_NODE} ${CMAKE_SOURCE_DIR}/tools/emulator/make-runtime-archive.mjs ${_runtime_archive}
    OUTPUT_VARIABLE _runtime_sha256
    ERROR_VARIABLE _runtime_error
    RESULT_VARIABLE _runtime_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_runtime_result EQUAL 0 AND _runtime_sha256 MATCHES "^[0-9a-f]+$")
    set(TALVO_JRE_SHA256_LINUX_X64 "${_runtime_sha256}")
    # A remade archive (another JDK) reconfigures the build with its digest.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_runtime_archive}.sha256")
  else()
    message(WARNING "no runtime archive for the emulator (${_runtime_error}); runtime installs will fail closed")
  endif()
else()
  message(WARNING "node not found: no runtime archive for the emulator; runtime installs will fail closed")
endif()
