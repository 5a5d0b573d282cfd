# Makes one generated file, at build time: cmake -DMODE=... -DSOURCE=...
# -DOUTPUT=... -P generate.cmake. MODE is "version": SOURCE with
# @PROJECT_VERSION@ replaced (pass -DPROJECT_VERSION=...). The result is written
# under a temporary name and renamed, so a failure leaves nothing stale
# behind, and any error fails the build.
set(temporary "${OUTPUT}.tmp")
file(REMOVE "${temporary}")
if(MODE STREQUAL "version")
  configure_file("${SOURCE}" "${temporary}" @ONLY)
else()
  message(FATAL_ERROR "generate.cmake: unknown MODE '${MODE}'")
endif()
file(RENAME "${temporary}" "${OUTPUT}")
