# Renders the manual for packaging: cmake -DPAGE=... -DOUT=... -DFORM=gzip|text -P render_man.cmake
if(FORM STREQUAL "gzip")
  execute_process(COMMAND gzip -9nc ${PAGE} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
else()
  # Plain ASCII text without overstrike or escape sequences, with the CR LF
  # line ends of Windows.
  execute_process(COMMAND groff -man -Tascii -P-cbou ${PAGE} OUTPUT_FILE ${OUT}
                  RESULT_VARIABLE failed)
endif()
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "cannot render ${PAGE} as ${FORM}")
endif()
if(FORM STREQUAL "text")
  set(IN ${OUT})
  include(${CMAKE_CURRENT_LIST_DIR}/crlf.cmake)
endif()
