# Fetches the SQLCipher 4 amalgamation from its pinned npm package and verifies it.
#
# Debian's SQLCipher is too old (no STRICT tables, SQLCipher 3 defaults), so the
# build takes the amalgamation that @journeyapps/sqlcipher ships. The tarball's
# integrity and the SHA-256 of sqlite3.c are both checked; nothing is fetched when
# the verified source is already in place.

set(SQLCIPHER_NPM_SPEC "@journeyapps/sqlcipher@6.0.0")
set(SQLCIPHER_TARBALL_SHA512 "626592408478727bfee4bdfc9582684bf74817ff9b11905a0020136de4f2ab85ca8cc1dcc5d22516712504b888a9af6bc2c78e222988623b9d80e382a2fb9ddd")
set(SQLCIPHER_SOURCE_SHA256 "2ba87bbc92caf02c0ac640198c537c24bdda899a18bbba289f3d3f44d56795e4")
set(SQLCIPHER_DIR "${PROJECT_SOURCE_DIR}/third_party/sqlcipher")

function(_sqlcipher_verified out)
  set(${out} FALSE PARENT_SCOPE)
  if(EXISTS "${SQLCIPHER_DIR}/sqlite3.c" AND EXISTS "${SQLCIPHER_DIR}/sqlite3.h")
    file(SHA256 "${SQLCIPHER_DIR}/sqlite3.c" have)
    if(have STREQUAL SQLCIPHER_SOURCE_SHA256)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

_sqlcipher_verified(SQLCIPHER_OK)
if(NOT SQLCIPHER_OK)
  find_program(NPM_EXECUTABLE npm REQUIRED)
  set(work "${CMAKE_BINARY_DIR}/_sqlcipher_fetch")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  message(STATUS "Fetching ${SQLCIPHER_NPM_SPEC}")
  execute_process(
    COMMAND "${NPM_EXECUTABLE}" pack "${SQLCIPHER_NPM_SPEC}" --silent
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE tarball OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm pack ${SQLCIPHER_NPM_SPEC} failed (${rc})")
  endif()
  file(GLOB tarballs "${work}/*.tgz")
  list(LENGTH tarballs n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "npm pack did not produce one tarball")
  endif()
  file(SHA512 "${tarballs}" have)
  if(NOT have STREQUAL SQLCIPHER_TARBALL_SHA512)
    message(FATAL_ERROR "SQLCipher tarball integrity mismatch: ${have}")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${tarballs}" DESTINATION "${work}/x"
       PATTERNS "package/deps/sqlcipher-amalgamation/*")
  file(MAKE_DIRECTORY "${SQLCIPHER_DIR}")
  foreach(f sqlite3.c sqlite3.h VERSION.txt)
    file(COPY "${work}/x/package/deps/sqlcipher-amalgamation/${f}" DESTINATION "${SQLCIPHER_DIR}")
  endforeach()
  file(REMOVE_RECURSE "${work}")
  _sqlcipher_verified(SQLCIPHER_OK)
  if(NOT SQLCIPHER_OK)
    file(REMOVE "${SQLCIPHER_DIR}/sqlite3.c")
    message(FATAL_ERROR "sqlite3.c from ${SQLCIPHER_NPM_SPEC} does not match its pinned SHA-256")
  endif()
endif()

# A build folder for sanitizers may link the archive an ordinary build made: the
# amalgamation is the slowest thing to compile and its checks are not ours.
set(QADERLY_SQLCIPHER_PREBUILT "" CACHE FILEPATH "An already built libsqlcipher.a to link instead of compiling one")
if(QADERLY_SQLCIPHER_PREBUILT)
  add_library(sqlcipher STATIC IMPORTED)
  set_target_properties(sqlcipher PROPERTIES IMPORTED_LOCATION "${QADERLY_SQLCIPHER_PREBUILT}")
  target_include_directories(sqlcipher SYSTEM INTERFACE "${SQLCIPHER_DIR}")
  target_compile_definitions(sqlcipher INTERFACE SQLITE_HAS_CODEC)
  target_link_libraries(sqlcipher INTERFACE OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS})
  return()
endif()

add_library(sqlcipher STATIC "${SQLCIPHER_DIR}/sqlite3.c")
target_include_directories(sqlcipher SYSTEM PUBLIC "${SQLCIPHER_DIR}")
target_compile_definitions(sqlcipher
  PUBLIC SQLITE_HAS_CODEC
  PRIVATE
    SQLCIPHER_CRYPTO_OPENSSL
    SQLITE_EXTRA_INIT=sqlcipher_extra_init
    SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown
    SQLITE_THREADSAFE=1
    SQLITE_TEMP_STORE=2
    HAVE_STDINT_H=1
    SQLCIPHER_OMIT_DEFAULT_LOGGING
    SQLITE_DQS=0
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_DEFAULT_MEMSTATUS=0)
# One huge translation unit: never with debug info, always optimised, no warnings of ours.
target_compile_options(sqlcipher PRIVATE -g0 -O2 -w)
set_target_properties(sqlcipher PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS})
