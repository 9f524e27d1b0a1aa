# cmake/WriteBuildDate.cmake writes the day of the build in the compiler's form, a day
# below 10 with a leading blank, and leaves the file alone when the day is unchanged.
# -DSCRIPT=<WriteBuildDate.cmake> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(out "${WORK}/build_date.cpp")

# Noon UTC, so the local day is the same in every time zone the CI may have.
foreach(case "1561377600|Jun 24 2019" "1578225600|Jan  5 2020" "1609416000|Dec 31 2020")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 epoch)
  list(GET case 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${CMAKE_COMMAND} -DOUTPUT=${out} -P ${SCRIPT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "WriteBuildDate.cmake failed for ${epoch}")
  endif()
  file(READ "${out}" text)
  if(NOT text MATCHES "kBuildDate\\[\\] = \"${expected}\";")
    message(FATAL_ERROR "epoch ${epoch}: expected \"${expected}\" in:\n${text}")
  endif()
endforeach()

# The same day again: the file keeps its time stamp, so nothing is recompiled.
file(TIMESTAMP "${out}" before "%s")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1609416000
                        ${CMAKE_COMMAND} -DOUTPUT=${out} -P ${SCRIPT})
file(TIMESTAMP "${out}" after "%s")
if(NOT before STREQUAL after)
  message(FATAL_ERROR "an unchanged day rewrote ${out}")
endif()
