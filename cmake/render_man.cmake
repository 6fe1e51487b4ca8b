# Renders the manual for packaging: cmake -DPAGE=... -DOUT=... -DFORM=gzip|text -P render_man.cmake
if(FORM STREQUAL "gzip")
  execute_process(COMMAND gzip -9nc ${PAGE} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
else()
  # Plain ASCII text without overstrike or escape sequences.
  execute_process(COMMAND groff -man -Tascii -P-cbou ${PAGE} OUTPUT_FILE ${OUT}
                  RESULT_VARIABLE failed)
endif()
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "cannot render ${PAGE} as ${FORM}")
endif()
