# Compresses the manual page for installing, without a name or a time in the
# header: cmake -DPAGE=... -DOUT=... -P render_man.cmake
execute_process(COMMAND gzip -9nc ${PAGE} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "cannot compress ${PAGE}")
endif()
