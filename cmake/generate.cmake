# Makes one generated file, at build time: cmake -DMODE=... -DSOURCE=...
# -DOUTPUT=... -P generate.cmake. MODE is "version" (SOURCE with
# @PROJECT_VERSION@ replaced; pass -DPROJECT_VERSION=...) or "gzip" (SOURCE
# compressed as Debian wants it: -9, no name, no time). The result is written
# under a temporary name and renamed, so a failure leaves nothing stale
# behind, and any error fails the build.
set(temporary "${OUTPUT}.tmp")
file(REMOVE "${temporary}")
if(MODE STREQUAL "version")
  configure_file("${SOURCE}" "${temporary}" @ONLY)
elseif(MODE STREQUAL "gzip")
  execute_process(COMMAND gzip -9nc "${SOURCE}" OUTPUT_FILE "${temporary}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${temporary}")
    message(FATAL_ERROR "gzip ${SOURCE}: ${status}")
  endif()
else()
  message(FATAL_ERROR "generate.cmake: unknown MODE '${MODE}'")
endif()
file(RENAME "${temporary}" "${OUTPUT}")
