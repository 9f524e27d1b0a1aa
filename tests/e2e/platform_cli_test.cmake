# zi516-cli and zi516-pack as a user on another platform sees them: the Windows builds run
# through Wine (RUN: the emulator; empty for the programs of this platform).
# cmake -DRUN=... -DCLI=... [-DPACK=...] -DCASE=... -DDATA=... -DCASES=... -DWORK=... -P platform_cli_test.cmake
#   WORK: a scratch folder; it holds the simulated instrument's memory too, so every run
#   starts from the instrument's factory state.
# (The device lock of a Windows run is kept per session, not in WORK.)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_support.cmake)
use_scratch_folder()

# run(PROGRAM args...): rc, out and err of the program, started in WORK.
function(run)
  execute_process(COMMAND ${RUN} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "info_text")
  # The same bytes on every platform: the text the Linux build prints (kept in DATA).
  run(${CLI} --device sim info)
  expect_rc(0 "info")
  file(READ ${DATA}/sim_info.txt want)
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "info printed\n'${out}'\ninstead of\n'${want}'")
  endif()

elseif(CASE STREQUAL "chinese_names")
  # Files named in Chinese, given relative and absolute, read and written by both programs.
  set(source ${CASES}/writer_order.rcf)
  file(COPY_FILE ${source} ${WORK}/plain.rcf)
  file(COPY_FILE ${source} ${WORK}/测试文件.rcf)
  run(${CLI} rcf dump plain.rcf)
  expect_rc(0 "rcf dump plain.rcf")
  set(plain_json "${out}")
  run(${CLI} rcf dump 测试文件.rcf)
  expect_rc(0 "rcf dump 测试文件.rcf")
  if(NOT out STREQUAL plain_json OR NOT out MATCHES "\"Items\"")
    message(FATAL_ERROR "rcf dump 测试文件.rcf gave\n${out}\nnot\n${plain_json}")
  endif()
  file(WRITE ${WORK}/测试.json "${out}")
  run(${CLI} rcf make ${WORK}/测试.json ${WORK}/输出文件.rcf)
  expect_rc(0 "rcf make 测试.json 输出文件.rcf")
  run(${PACK} compress 输出文件.rcf 压缩.lzh)
  expect_rc(0 "zi516-pack compress")
  run(${PACK} expand 压缩.lzh 展开.rcf)
  expect_rc(0 "zi516-pack expand")
  foreach(made 输出文件.rcf 展开.rcf)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${source} ${WORK}/${made} RESULT_VARIABLE differ)
    if(differ)
      message(FATAL_ERROR "${made} is not the test file it was made from")
    endif()
  endforeach()
  # A missing file is named in the message, in UTF-8.
  run(${CLI} rcf dump 没有的文件.rcf)
  expect_rc(1 "rcf dump of a missing file")

elseif(CASE STREQUAL "chinese_transfer")
  # A test file with a Chinese name, in a folder with one, sent to the instrument and
  # taken back; the simulated instrument keeps it in a folder named in Chinese too.
  set(ENV{ZI516_SIM_STATE} ${WORK}/仪器状态/sim.state)
  file(MAKE_DIRECTORY ${WORK}/测试目录)
  file(COPY_FILE ${CASES}/writer_order.rcf ${WORK}/测试目录/测试文件.rcf)
  run(${CLI} --device sim download 测试目录/测试文件.rcf)
  expect_rc(0 "download 测试目录/测试文件.rcf")
  if(NOT EXISTS ${WORK}/仪器状态/sim.state)
    message(FATAL_ERROR "the simulated instrument did not keep its memory in 仪器状态/sim.state")
  endif()
  run(${CLI} --device sim upload ${WORK}/测试目录/上载文件.rcf)
  expect_rc(0 "upload 测试目录/上载文件.rcf")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/测试目录/测试文件.rcf ${WORK}/测试目录/上载文件.rcf
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "the uploaded 上载文件.rcf is not the downloaded 测试文件.rcf")
  endif()

elseif(CASE STREQUAL "in_use")
  # A second monitor, started while the first holds the instrument, is refused by the
  # named mutex; once the first has ended, the instrument is free again. The first prints
  # its header once it holds the instrument; the probe waits for that.
  execute_process(COMMAND ${CMAKE_COMMAND} -DRUN=${RUN} -DCLI=${CLI} -DCASE=in_use_probe -DWORK=${WORK}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  COMMAND ${RUN} ${CLI} --device sim monitor --seconds 8 --format text
                  WORKING_DIRECTORY ${WORK} RESULTS_VARIABLE rcs OUTPUT_FILE ${WORK}/first.txt ERROR_VARIABLE err)
  if(NOT rcs STREQUAL "0;0")
    message(FATAL_ERROR "exit codes ${rcs}: ${err}")
  endif()
  file(READ ${WORK}/probe.txt probe)
  if(NOT probe MATCHES "^1\\|zi516-cli: the instrument is in use by another program[^\n]*\n$")
    message(FATAL_ERROR "the second monitor gave: ${probe}")
  endif()
  run(${CLI} --device sim monitor --count 1)
  expect_rc(0 "a monitor after the first has ended")

elseif(CASE STREQUAL "in_use_probe")
  foreach(i RANGE 300)
    if(EXISTS ${WORK}/first.txt)
      file(SIZE ${WORK}/first.txt size)
      if(size GREATER 0)
        break()
      endif()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  run(${CLI} --device sim monitor --seconds 1)
  file(WRITE ${WORK}/probe.txt "${rc}|${err}")

elseif(CASE STREQUAL "hid_none")
  # Through the real HID backend (Wine lists no instrument), or its plain refusal in a
  # build without it.
  run(${CLI} --device hid info)
  if(HID)
    expect_rc(1 "--device hid")
    set(said "zi516-cli: no ZI-516 instrument is attached\n")
  else()
    expect_rc(2 "--device hid")
    set(said "zi516-cli: this build has no HID support (use --device sim)\n")
  endif()
  if(NOT err STREQUAL said)
    message(FATAL_ERROR "--device hid said: ${err}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
