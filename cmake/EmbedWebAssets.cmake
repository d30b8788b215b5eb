# Run at build time (cmake -P): turns the built page (ui/dist) into a C++ source of
# byte arrays with the table the desktop program serves, and the SHA-256 hashes of
# its script files for the page's content security policy.
#   -DDIST=<ui/dist> -DOUT=<generated .cpp>
# The source is rewritten only when its content changed, so an unchanged page
# compiles nothing.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake")

get_filename_component(DIST "${DIST}" ABSOLUTE)
if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR "${DIST}/index.html is missing: build the page first (cd ui && npm ci && npm run build)")
endif()

# Standard Base64 of a hexadecimal string (the SHA-256 digest).
function(qx_hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" n)
  math(EXPR nbytes "${n} / 2")
  set(result "")
  set(i 0)
  while(i LESS nbytes)
    set(v 0)
    set(k 0)
    while(k LESS 3)
      math(EXPR idx "${i} + ${k}")
      if(idx LESS nbytes)
        math(EXPR off "${idx} * 2")
        string(SUBSTRING "${hex}" ${off} 2 byte)
        math(EXPR v "(${v} << 8) | 0x${byte}")
      else()
        math(EXPR v "${v} << 8")
      endif()
      math(EXPR k "${k} + 1")
    endwhile()
    math(EXPR remaining "${nbytes} - ${i}")
    foreach(shift 18 12 6 0)
      math(EXPR pos "(${v} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${pos} 1 ch)
      string(APPEND result "${ch}")
    endforeach()
    if(remaining EQUAL 1)
      string(REGEX REPLACE "..$" "==" result "${result}")
    elseif(remaining EQUAL 2)
      string(REGEX REPLACE ".$" "=" result "${result}")
    endif()
    math(EXPR i "${i} + 3")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(arrays "")
set(table "")
set(hashes "")
set(count 0)
set(nscripts 0)
foreach(rel IN LISTS files)
  if(rel MATCHES "(^|/)\\.")
    continue()  # editor and tool leftovers
  endif()
  file(READ "${DIST}/${rel}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  # Break the one long line so compilers and editors stay happy.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
  string(APPEND arrays "alignas(16) const unsigned char kFile${count}[] = {\n${body}0};\n")
  string(APPEND table "    {\"/${rel}\", kFile${count}, ${size}},\n")
  if(rel MATCHES "\\.m?js$")
    file(SHA256 "${DIST}/${rel}" digest)
    qx_hex_to_base64("${digest}" b64)
    string(APPEND hashes "    \"'sha256-${b64}'\",\n")
    math(EXPR nscripts "${nscripts} + 1")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(nscripts EQUAL 0)
  set(hashes "    \"\",\n")  # no zero-length arrays; the empty entry is skipped below
endif()

set(source "// Generated from ui/dist by cmake/EmbedWebAssets.cmake; do not edit.
#include \"app/embedded_assets.h\"

namespace tavrilo {
namespace {
${arrays}
const EmbeddedAsset kTable[] = {
${table}};
const std::string_view kHashList[] = {
${hashes}};
}  // namespace

const EmbeddedAssets& embedded_web_assets() {
  static const EmbeddedAssets kAssets{std::span<const EmbeddedAsset>(kTable),
                                      std::span<const std::string_view>(kHashList, ${nscripts})};
  return kAssets;
}

}  // namespace tavrilo
")

qx_write_if_changed("${OUT}" "${source}")
