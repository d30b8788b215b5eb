# qx_write_if_changed(FILE CONTENT): writes FILE only when its content differs,
# so generated sources keep their time stamps and nothing recompiles needlessly.
function(qx_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()
