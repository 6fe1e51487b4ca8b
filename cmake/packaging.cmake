# Installing: bin/orvalinth and bin/orvalinth-prepare, their manuals and what
# Debian asks of a package;
# for the Windows build the contents of its zip. release/run makes the
# packages from what this installs.
include(GNUInstallDirs)
# Folders made by the install are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The manual carries the version of project().
set(MAN_PAGE ${PROJECT_BINARY_DIR}/orvalinth.1)
configure_file(${PROJECT_SOURCE_DIR}/man/orvalinth.1.in ${MAN_PAGE} @ONLY)
set(PREPARE_MAN_PAGE ${PROJECT_BINARY_DIR}/orvalinth-prepare.1)
configure_file(${PROJECT_SOURCE_DIR}/man/orvalinth-prepare.1.in ${PREPARE_MAN_PAGE} @ONLY)
# The manual page is for the systems that have man; the Windows zip's
# README.txt is the manual of its own system.
if(NOT WIN32)
  set(MANUAL ${PROJECT_BINARY_DIR}/orvalinth.1.gz)
  set(PREPARE_MANUAL ${PROJECT_BINARY_DIR}/orvalinth-prepare.1.gz)
  foreach(pair "${MAN_PAGE};${MANUAL}" "${PREPARE_MAN_PAGE};${PREPARE_MANUAL}")
    list(GET pair 0 page)
    list(GET pair 1 compressed)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DOUT=${compressed}
                               -P ${PROJECT_SOURCE_DIR}/cmake/render_man.cmake
                       DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_man.cmake)
  endforeach()
  add_custom_target(manual ALL DEPENDS ${MANUAL} ${PREPARE_MANUAL})
endif()
set(MAINTAINER "The orvalinth developers <developers@orvalinth.invalid>")
if(WIN32)
  # The zip is for Windows users: their own README, and every text file with
  # CR LF line ends.
  configure_file(${PROJECT_SOURCE_DIR}/doc/windows-README.txt ${PROJECT_BINARY_DIR}/README.lf
                 @ONLY)
  set(WINDOWS_TEXTS "")
  foreach(pair "README.lf;README.txt" "${PROJECT_SOURCE_DIR}/LICENSE;LICENSE.txt")
    list(GET pair 0 from)
    list(GET pair 1 to)
    get_filename_component(from ${from} ABSOLUTE BASE_DIR ${PROJECT_BINARY_DIR})
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${to}
                       COMMAND ${CMAKE_COMMAND} -DIN=${from} -DOUT=${PROJECT_BINARY_DIR}/${to}
                               -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
                       DEPENDS ${from} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
    list(APPEND WINDOWS_TEXTS ${PROJECT_BINARY_DIR}/${to})
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${WINDOWS_TEXTS})
  install(TARGETS orvalinth orvalinth_prepare_program RUNTIME DESTINATION .)
  install(FILES ${WINDOWS_TEXTS} ${PROJECT_SOURCE_DIR}/examples/hello.hex DESTINATION .)
else()
  install(TARGETS orvalinth orvalinth_prepare_program RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${MANUAL} ${PREPARE_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # What Debian asks of every package: its copyright and its changelog, made
  # from LICENSE and CHANGELOG.md.
  set(COPYRIGHT ${PROJECT_BINARY_DIR}/copyright)
  set(DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
  add_custom_command(OUTPUT ${COPYRIGHT} ${DEBIAN_CHANGELOG}.gz
                     COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
                             -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DNAME=${PROJECT_NAME}
                             -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${MAINTAINER}"
                             -DCOPYRIGHT_OUT=${COPYRIGHT} -DCHANGELOG_OUT=${DEBIAN_CHANGELOG}
                             -P ${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake
                     COMMAND gzip -9nf ${DEBIAN_CHANGELOG}
                     DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                             ${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake
                     VERBATIM)
  add_custom_target(debian_docs ALL DEPENDS ${COPYRIGHT} ${DEBIAN_CHANGELOG}.gz)
  install(FILES ${COPYRIGHT} ${DEBIAN_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The Debian control file but for what is worked out from the staged
  # package: the architecture, the installed size and the dependencies.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian_control.in ${PROJECT_BINARY_DIR}/debian-control
                 @ONLY)
endif()
