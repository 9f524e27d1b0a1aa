# Runs a Qt Test program of the Windows build under Wine and prints its report, which it
# writes into a file (its console output is lost on a pipe there).
# cmake -DRUN=wine-run -DTEST=tst_x.exe -DOUT=report.txt -P run_qtest.cmake
file(REMOVE ${OUT})
execute_process(COMMAND ${RUN} ${TEST} -o ${OUT},txt RESULT_VARIABLE rc)
if(EXISTS ${OUT})
  file(READ ${OUT} report)
  message("${report}")
endif()
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${TEST} exited with ${rc}")
endif()
