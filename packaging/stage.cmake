# Run by cpack after the files are staged, before the package is made
# (CPACK_PRE_BUILD_SCRIPTS): makes the staged tree what a Debian package
# holds, the same whoever builds it and under whatever umask. Any failure
# fails the package.
#  - The program loses the .comment section, which strip keeps (the
#    compiler's start-up objects bring one of their own).
#  - The manual pages, the changelog and README.md are compressed, as
#    policy asks for every manual page and changelog and for documentation
#    over 4 KB: gzip -9n, no name and no time in the header.
#  - Folders are 0755, the program 0755, every other file 0644.
# Only the Debian package is made this way: the source release is git's
# (the target dist).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  message(FATAL_ERROR "cpack makes only the Debian package here; the source release: cmake --build build --target dist")
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(program "${root}/bin/quenmar")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "stage.cmake: no ${program}")
endif()
execute_process(COMMAND objcopy --remove-section=.comment "${program}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objcopy --remove-section=.comment ${program}: ${status}")
endif()

foreach(file share/man/man1/quenmar.1 share/man/man5/quenmar.5 share/doc/quenmar/changelog.Debian
             share/doc/quenmar/README.md)
  execute_process(COMMAND gzip -9nf -- "${root}/${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9nf ${root}/${file}: ${status}")
  endif()
endforeach()

file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" OR path STREQUAL program)
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                     WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
