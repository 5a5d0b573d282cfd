# Run by cpack on the package it made, before it copies it out
# (CPACK_POST_BUILD_SCRIPTS). cpack gives each member of the package's ar
# archive (debian-binary, control.tar.gz, data.tar.*) the mode its file got
# under the builder's umask; dpkg-deb gives every member 0644, and so does
# this, in the members' headers, so that the umask leaves no trace.
# Any failure fails the package.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()  # (stage.cmake has refused it already)
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "finish.cmake: ${deb} is no ar archive")
  endif()
  set(mode "${deb}.mode")
  file(WRITE "${mode}" "100644  ")
  file(SIZE "${deb}" total)
  set(at 8)
  # A member's header: name (16 bytes), time (12), owner (6), group (6),
  # mode (8, octal), size (10, decimal), "`\n"; then its data, padded to an
  # even length.
  while(at LESS total)
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    string(SUBSTRING "${header}" 58 2 end)
    if(NOT end STREQUAL "`\n" OR NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "finish.cmake: ${deb}: no member header at byte ${at}")
    endif()
    math(EXPR field "${at} + 40")
    execute_process(COMMAND dd "of=${deb}" bs=1 seek=${field} count=8 conv=notrunc status=none
                    INPUT_FILE "${mode}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "finish.cmake: dd on ${deb}: ${status}")
    endif()
    math(EXPR at "${at} + 60 + ${size} + ${size} % 2")
  endwhile()
  file(REMOVE "${mode}")
endforeach()
