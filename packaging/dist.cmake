# The source release, run by the target dist: quenmar-VERSION.tar.gz in the
# build folder, every file git keeps in the commit checked out, under the
# folder quenmar-VERSION/. Changes not committed are not in it, and it says
# so. The archive is git's own, the same bytes for the same commit: files
# 0644 (0755 where git keeps them executable) and folders 0755, whatever
# git's default umask for archives; what .gitattributes marks export-ignore
# (CI's script) is left out.
#   cmake -DGIT=... -DSOURCE=... -DOUTPUT=... -DPREFIX=... -P dist.cmake
if(NOT GIT)
  message(FATAL_ERROR "the source release is made from a git clone, with git installed")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} is not a git clone: the source release is made from one")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE}" status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git status failed in ${SOURCE}")
endif()
if(NOT changed STREQUAL "")
  message(WARNING "changes not committed are not in the source release:\n${changed}")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE}" -c tar.umask=0022 archive --format=tar.gz "--prefix=${PREFIX}" -o "${OUTPUT}" HEAD
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git archive failed: ${status}")
endif()
message(STATUS "made ${OUTPUT}")
