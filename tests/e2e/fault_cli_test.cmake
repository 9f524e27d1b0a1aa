# zi516-cli at one stage of a transfer while the simulated instrument fails there
# (ZI516_SIM_FAULT): unplugged, stalled, its answer garbled, or the write short. Each fault
# must end with its own exit status and message within the designed waits, and an upload
# must leave no file behind. These are the rows of the fault table in src/core/device/README.md.
# cmake -DCLI=... -DAPP=... -DSTAGE=... -DDATA=<folder with long_texts.rcf> -DWORK=... -P fault_cli_test.cmake
set(fw firmware update --yes --exe ${APP})
set(sent "firmware sent: 41 blocks and the end message")
set(gone "the update failed after")
# Per stage: the command, the message the fault plan names, then per fault
# "FAULT|EXIT|MESSAGE-REGEX|MOST-SECONDS" (no row: the fault has no meaning at this stage).
if(STAGE STREQUAL "status")
  set(cmd info)
  set(at status)
  set(rows "unplug|1|the instrument was disconnected|2" "stall|1|did not answer the status request within 5 s|8"
           "garble|1|did not answer the status request within 5 s|8"
           "short-write|1|the status request could not be sent|2")
elseif(STAGE STREQUAL "download")
  set(cmd download in.rcf)
  set(at download)
  # The instrument does not answer a download: a message it took whole counts as sent.
  set(rows "unplug|0|^$|2" "stall|0|^$|2" "garble|0|^$|2" "short-write|1|数据转输失败|2")
elseif(STAGE STREQUAL "upload")
  set(cmd upload got.rcf)
  set(at upload)
  set(rows "unplug|1|disconnected before it sent its test file|2" "stall|1|sent no test file within 10 s|14"
           "garble|1|sent no test file within 10 s|14" "short-write|1|数据转输失败|2")
elseif(STAGE STREQUAL "waveform")
  set(cmd wave --count 1)
  set(at waveform)
  set(rows "unplug|1|the instrument was disconnected|2" "stall|1|sent no waveform within 5 s|8"
           "garble|1|sent no waveform within 5 s|8" "short-write|1|the waveform switch could not be sent|2")
elseif(STAGE STREQUAL "firmware_start")
  set(cmd ${fw})
  set(at start)
  set(rows "unplug|1|the update could not start: the instrument is not connected|4" "stall|0|${sent}|8"
           "garble|0|${sent}|8" "short-write|1|the update could not start: the instrument is not connected|4")
elseif(STAGE STREQUAL "firmware_between_starts")
  set(cmd ${fw})
  set(at start+150)
  set(rows "unplug|1|the update could not start: the instrument is not connected|4" "stall|0|${sent}|8"
           "garble|0|${sent}|8")
  set(short_write_at "start#2")
  list(APPEND rows "short-write|1|the update could not start: the instrument is not connected|4")
elseif(STAGE STREQUAL "firmware_wait")
  set(cmd ${fw})
  set(at "start#2+500")
  set(rows "unplug|1|${gone} 0 of 41 blocks: the instrument was lost|4" "stall|0|${sent}|8" "garble|0|${sent}|8")
elseif(STAGE STREQUAL "firmware_first_block")
  set(cmd ${fw})
  set(at block)
  set(rows "unplug|1|${gone} 1 of 41 blocks: the instrument was lost|4" "stall|0|${sent}|8" "garble|0|${sent}|8"
           "short-write|1|${gone} 0 of 41 blocks: the instrument was lost|4")
elseif(STAGE STREQUAL "firmware_middle_block")
  set(cmd ${fw})
  set(at "block#20")
  set(rows "unplug|1|${gone} 20 of 41 blocks: the instrument was lost|6" "stall|0|${sent}|8" "garble|0|${sent}|8"
           "short-write|1|${gone} 19 of 41 blocks: the instrument was lost|6")
elseif(STAGE STREQUAL "firmware_last_block")
  set(cmd ${fw})
  set(at "block#41")
  set(rows "unplug|1|${gone} all 41 blocks: the instrument was lost before the end message|8" "stall|0|${sent}|8"
           "garble|0|${sent}|8" "short-write|1|${gone} 40 of 41 blocks: the instrument was lost|8")
elseif(STAGE STREQUAL "firmware_end")
  set(cmd ${fw})
  set(at end)
  # The end message was written whole: what the instrument does with it, nobody is told.
  set(rows "unplug|0|${sent}|8" "stall|0|${sent}|8" "garble|0|${sent}|8"
           "short-write|1|${gone} all 41 blocks: the instrument was lost before the end message|8")
else()
  message(FATAL_ERROR "unknown stage ${STAGE}")
endif()

foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 fault)
  list(GET row 1 want_rc)
  list(GET row 2 want)
  list(GET row 3 most)
  set(plan_at ${at})
  if(fault STREQUAL "short-write")
    # A write has no delay: it fails at the message itself.
    string(REGEX REPLACE "\\+[0-9]+$" "" plan_at "${at}")
    if(short_write_at)
      set(plan_at ${short_write_at})
    endif()
  endif()
  set(work ${WORK}/${fault})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  file(COPY ${DATA}/long_texts.rcf DESTINATION ${work})
  file(RENAME ${work}/long_texts.rcf ${work}/in.rcf)
  # A fresh instrument each time: it needs the update, and it holds its factory test file.
  set(ENV{XDG_RUNTIME_DIR} ${work})
  set(ENV{ZI516_DEVICE} "")
  set(ENV{ZI516_SIM_STATE} ${work}/sim.state)
  set(ENV{ZI516_SIM_FAULT} "${fault}@${plan_at}")
  string(TIMESTAMP t0 "%s")
  execute_process(COMMAND ${CLI} --device sim ${cmd} WORKING_DIRECTORY ${work} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  string(TIMESTAMP t1 "%s")
  math(EXPR took "${t1} - ${t0}")
  set(said "${out}${err}")
  if(want STREQUAL "^$")
    set(said "${err}")
  endif()
  if(NOT rc STREQUAL want_rc OR NOT said MATCHES "${want}" OR took GREATER most)
    message(FATAL_ERROR "${STAGE}, ${fault}@${plan_at}: expected exit ${want_rc}, '${want}' within ${most} s; "
                        "got exit '${rc}' after ${took} s\nstdout: ${out}\nstderr: ${err}")
  endif()
  if(EXISTS ${work}/got.rcf)
    message(FATAL_ERROR "${STAGE}, ${fault}: a failed upload left got.rcf behind")
  endif()
  message(STATUS "${STAGE}, ${fault}@${plan_at}: exit ${rc} after ${took} s")
endforeach()
