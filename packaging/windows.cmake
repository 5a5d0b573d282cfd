# The Windows release: a zip of quenmar.exe with the licence and the manual
# pages as text (groff), run by the Windows build's target windows-zip:
#   cmake -DGROFF=... -DSOURCE=... -DBINARY=... -DEXE=... -DVERSION=... -P windows.cmake
# makes BINARY/quenmar-VERSION-windows-x86_64.zip, a folder of that name in it.
set(name quenmar-${VERSION}-windows-x86_64)
set(stage ${BINARY}/windows-zip/${name})
file(REMOVE_RECURSE ${BINARY}/windows-zip)
file(MAKE_DIRECTORY ${stage})
file(COPY ${EXE} DESTINATION ${stage})
# The texts with Windows's line breaks, as Notepad shows them.
function(windows_text input output)
  file(READ ${input} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${output} "${text}")
endfunction()
windows_text(${SOURCE}/LICENSE LICENSE.txt)
windows_text(${SOURCE}/README.md README.md)
# The manual pages as plain UTF-8 text: no colours, bold, underlining or
# overstriking.
foreach(page quenmar.1:quenmar.txt quenmar.5:quenmar-pay-file.txt)
  string(REPLACE ":" ";" page ${page})
  list(GET page 0 manual)
  list(GET page 1 text)
  execute_process(COMMAND ${GROFF} -Tutf8 -man -P-cbou ${BINARY}/doc/${manual}
                  OUTPUT_FILE ${BINARY}/windows-zip/${text}
                  COMMAND_ERROR_IS_FATAL ANY)
  windows_text(${BINARY}/windows-zip/${text} ${text})
endforeach()
file(REMOVE ${BINARY}/${name}.zip)
# Every file with the same time, so that the zip depends on its bytes alone.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${BINARY}/${name}.zip --format=zip --mtime=2026-01-01 ${name}
                WORKING_DIRECTORY ${BINARY}/windows-zip COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "made ${BINARY}/${name}.zip")
