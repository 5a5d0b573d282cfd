# The top entry of a Debian changelog, read with CMake alone:
#   quenmar_changelog_version(FILE VAR): VAR is the version of the first
#     line, "quenmar (VERSION) unstable; urgency=medium";
#   quenmar_changelog_epoch(FILE VAR): VAR is the date of the first trailer
#     line, " -- NAME <ADDRESS>  Tue, 22 Dec 2026 08:00:00 +0000", in
#     seconds since 1970, as Debian's own tools take it.
# Either stops with a message naming what it could not read. Run as a script,
# cmake -DCHANGELOG=FILE -P changelog.cmake prints "VERSION EPOCH".

function(quenmar_changelog_version file var)
  file(STRINGS "${file}" top LIMIT_COUNT 1)
  if(NOT top MATCHES "^quenmar \\(([^()]+)\\) ")
    message(FATAL_ERROR "${file}: no version in its top line: ${top}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(quenmar_changelog_epoch file var)
  file(STRINGS "${file}" trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${file}: no date in its top entry's trailer line: ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(month_name ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  if(month LESS 0)
    message(FATAL_ERROR "${file}: no month '${month_name}' in: ${trailer}")
  endif()
  # Days since 1970-01-01 in the Gregorian calendar, counted in years that
  # begin on 1 March, so that the leap day ends them: month 0 is March.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100
                  + ${day_of_year} - 719468")
  math(EXPR epoch "${days} * 86400 + ${clock} - ${offset}")
  set(${var} ${epoch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED CHANGELOG)
  quenmar_changelog_version("${CHANGELOG}" version)
  quenmar_changelog_epoch("${CHANGELOG}" epoch)
  message("${version} ${epoch}")
endif()
