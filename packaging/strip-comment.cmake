# Run by cpack after the files are staged, before the package is made
# (CPACK_PRE_BUILD_SCRIPTS): removes the .comment section of the program,
# which strip keeps, and fails the package when that fails.
file(GLOB_RECURSE quenmar_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/quenmar")
if(NOT quenmar_programs)
  message(FATAL_ERROR "strip-comment: no bin/quenmar under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS quenmar_programs)
  execute_process(COMMAND objcopy --remove-section=.comment "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy --remove-section=.comment ${program}: ${status}")
  endif()
endforeach()
