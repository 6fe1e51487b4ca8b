# The Debian package's copyright file and changelog, made from LICENSE and
# CHANGELOG.md so that each is written once:
# cmake -DLICENSE=... -DCHANGELOG=... -DNAME=... -DVERSION=... -DMAINTAINER=...
#       -DCOPYRIGHT_OUT=... -DCHANGELOG_OUT=... -P debian_docs.cmake

# Machine-readable copyright: the licence text as its indented body, each
# empty line a lone dot.
file(READ ${LICENSE} licence)
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n" ";" licence_lines "${licence}")
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)")
  message(FATAL_ERROR "${LICENSE}: no copyright line")
endif()
set(holder ${CMAKE_MATCH_1})
set(body "")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
file(WRITE ${COPYRIGHT_OUT}
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${NAME}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     "Comment: The MIT licence, which Debian calls Expat.\n"
     "\n"
     "License: Expat\n"
     "${body}")

# Debian changelog: each "## VERSION (DATE)" of CHANGELOG.md an entry, each
# "- item" (with its indented continuation lines) a "  * item". The items
# of an "## Unreleased" section belong to no release, and are left out.
file(STRINGS ${CHANGELOG} lines)
set(out "")
set(entry_end "")
set(newest "")
set(unreleased FALSE)
foreach(line IN LISTS lines)
  if(line STREQUAL "## Unreleased")
    set(unreleased TRUE)
  elseif(line MATCHES "^## ")
    set(unreleased FALSE)
  endif()
  if(unreleased OR line STREQUAL "## Unreleased")
    continue()
  endif()
  if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    if(newest STREQUAL "")
      set(newest ${version})
    endif()
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2}" OUTPUT_VARIABLE date
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${CHANGELOG}: no date in '${line}'")
    endif()
    string(APPEND out "${entry_end}${NAME} (${version}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(line MATCHES "^- (.*)$" AND NOT entry_end STREQUAL "")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)$" AND NOT entry_end STREQUAL "")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is '${newest}', the project is ${VERSION}")
endif()
string(REGEX REPLACE "\n\n$" "\n" entry_end "${entry_end}")
file(WRITE ${CHANGELOG_OUT} "${out}${entry_end}")
