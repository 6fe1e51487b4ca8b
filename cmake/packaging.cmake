# Installing and packaging: bin/orvalinth and its manual; a .deb with
# `cpack -G DEB`, and for the Windows build a zip with `cpack -G ZIP`.
include(GNUInstallDirs)
# The manual carries the version of project().
set(MAN_PAGE ${PROJECT_BINARY_DIR}/orvalinth.1)
configure_file(${PROJECT_SOURCE_DIR}/man/orvalinth.1.in ${MAN_PAGE} @ONLY)
if(WIN32)
  # Windows has no man: the zip carries the manual as plain text.
  find_program(GROFF groff)
  if(GROFF)
    set(MANUAL ${PROJECT_BINARY_DIR}/orvalinth.txt)
    set(FORM text)
  else()
    message(WARNING "groff not found: the package will lack the plain-text manual")
  endif()
else()
  set(MANUAL ${PROJECT_BINARY_DIR}/orvalinth.1.gz)
  set(FORM gzip)
endif()
if(MANUAL)
  add_custom_command(OUTPUT ${MANUAL}
                     COMMAND ${CMAKE_COMMAND} -DPAGE=${MAN_PAGE} -DOUT=${MANUAL} -DFORM=${FORM}
                             -P ${PROJECT_SOURCE_DIR}/cmake/render_man.cmake
                     DEPENDS ${MAN_PAGE} ${PROJECT_SOURCE_DIR}/cmake/render_man.cmake)
  add_custom_target(manual ALL DEPENDS ${MANUAL})
endif()
set(CPACK_PACKAGE_CONTACT "The orvalinth developers <developers@orvalinth.invalid>")
if(WIN32)
  install(TARGETS orvalinth RUNTIME DESTINATION .)
  install(FILES README.md ${MANUAL} DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  install(TARGETS orvalinth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # What Debian asks of every package: its copyright and its changelog, made
  # from LICENSE and CHANGELOG.md.
  set(COPYRIGHT ${PROJECT_BINARY_DIR}/copyright)
  set(DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
  add_custom_command(OUTPUT ${COPYRIGHT} ${DEBIAN_CHANGELOG}.gz
                     COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
                             -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DNAME=${PROJECT_NAME}
                             -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
                             -DCOPYRIGHT_OUT=${COPYRIGHT} -DCHANGELOG_OUT=${DEBIAN_CHANGELOG}
                             -P ${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake
                     COMMAND gzip -9nf ${DEBIAN_CHANGELOG}
                     DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                             ${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake
                     VERBATIM)
  add_custom_target(debian_docs ALL DEPENDS ${COPYRIGHT} ${DEBIAN_CHANGELOG}.gz)
  install(FILES ${COPYRIGHT} ${DEBIAN_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME orvalinth)
set(CPACK_PACKAGE_VENDOR "The orvalinth developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "orvalinth turns a text file of ASCII hexadecimal digit pairs into the binary\n"
    "file they spell, up to 1024 bytes a run, with a live progress display and\n"
    "exact messages. The input is read under the Windows text-file rules on every\n"
    "platform, so a file converts to the same bytes everywhere.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
endif()
# The source tarball: orvalinth-VERSION.tar.gz, all that builds and tests it,
# without the build folders and the history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
string(REPLACE "." "\\\\." source_dir "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir}/build/" "^${source_dir}/\\\\.git/" "~$" "\\\\.swp$")
include(CPack)
