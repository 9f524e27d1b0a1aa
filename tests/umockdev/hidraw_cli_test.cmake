# zi516-cli --device hid through the emulated hidraw device.
# cmake -DCLI=... -DBED=... -DCASE=... -DWORK=... [-DAPP=... -DCASES=... -DPROGRAM=...] -P hidraw_cli_test.cmake
#   WORK: a scratch folder, also the runtime folder of the device lock.
#   APP: zi516, which carries the firmware package; CASES: the folder of RCF test files;
#   PROGRAM: tst_hidraw_no_access, the program's test as a user without access rights.
include(${CMAKE_CURRENT_LIST_DIR}/../e2e/cli_test_support.cmake)
use_scratch_folder()

# bed(BED-OPTIONS... -- CLI-ARGS...): zi516-cli --device hid CLI-ARGS beside the bed.
function(bed)
  set(args ${ARGN})
  list(FIND args "--" split)
  list(SUBLIST args 0 ${split} options)
  math(EXPR first "${split} + 1")
  list(SUBLIST args ${first} -1 cli_args)
  execute_process(COMMAND ${BED} ${options} -- ${CLI} --device hid ${cli_args}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# The cases of a user without access rights run as a user the node does not belong to (the
# emulated node is root's, mode 0600): they need root to become that user.
if(CASE MATCHES "no_access$")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_program(SETPRIV setpriv)
  if(NOT uid STREQUAL "0" OR NOT SETPRIV)
    message("SKIPPED: needs root and setpriv to run as another user")
    return()
  endif()
  file(CHMOD ${WORK} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
             GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  set(as_nobody ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
endif()

set(d "[0-9]")
if(CASE STREQUAL "list")
  bed(--keyboard -- list)
  expect_rc(0)
  expect_out("^/dev/hidraw0\tC251:0516\t65\tinstrument\tfree\tZI-516\n/dev/hidraw9\t046D:C31C\t9\tother HID device\tUSB Keyboard\n$")

elseif(CASE STREQUAL "info")
  bed(-- info)
  expect_rc(0)
  expect_out("^        序 列 号: ${d}+\n\n        硬件版本: ")
  if(out MATCHES "序 列 号: 0000000000")
    message(FATAL_ERROR "info shows the empty record:\n${out}")
  endif()

elseif(CASE STREQUAL "monitor")
  # Codes keep coming until the monitor has its three.
  bed(--codes-every 200 -- monitor --count 3 --format csv)
  expect_rc(0)
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  list(LENGTH lines n)
  if(NOT n EQUAL 4 OR NOT out MATCHES "^time,format,carrier_khz,amplitude_v,full_code\n")
    message(FATAL_ERROR "expected the header and three codes:\n${out}\nstderr: ${err}")
  endif()

elseif(CASE STREQUAL "unplug")
  # Codes arrive, then the instrument is pulled: the monitor says so and fails.
  bed(--codes-every 200 --unplug-after 3000 -- monitor --format csv)
  expect_rc(1)
  expect_out("^time,format,carrier_khz,amplitude_v,full_code\n.+")
  if(NOT err MATCHES "the instrument was disconnected")
    message(FATAL_ERROR "no disconnection message:\n${err}")
  endif()

elseif(CASE STREQUAL "replug")
  # Pulled and plugged again: the instrument is back under a new node, and answers there.
  execute_process(COMMAND ${BED} --unplug-after 100 --replug-after 100 --
                          sh -c "sleep 1 && \"$0\" --device hid list && \"$0\" --device hid info" ${CLI}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
  expect_rc(0)
  expect_out("^/dev/hidraw1\tC251:0516\t65\tinstrument\tfree\tZI-516\n        序 列 号: ")

elseif(CASE STREQUAL "program_no_access")
  # The program (tst_hidraw_no_access) says it cannot open the instrument, and connects by
  # itself once the bed gives access to the node.
  execute_process(COMMAND ${BED} --open-to-all --grant-access-after 2500 --
                          ${as_nobody} env HOME=${WORK} QT_QPA_PLATFORM=offscreen ${PROGRAM}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
  expect_rc(0)
  expect_out("Totals: [1-9][0-9]* passed, 0 failed")

elseif(CASE STREQUAL "no_access")
  # zi516-cli: list shows the instrument with "no access", info and monitor print the
  # command that installs the access rule.
  set(hint "this user may not open it.*\n  echo 'SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"c251\", ATTRS{idProduct}==\"0516\", TAG\\+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"' \\| sudo tee /etc/udev/rules.d/70-zi516.rules && sudo udevadm control --reload && sudo udevadm trigger\n$")
  foreach(cmd list info monitor)
    execute_process(COMMAND ${BED} --open-to-all -- ${as_nobody} ${CLI} --device hid ${cmd}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
    if(cmd STREQUAL "list")
      expect_rc(0)
      expect_out("^/dev/hidraw0\tC251:0516\t65\tinstrument\tno access\tZI-516\n$")
    else()
      expect_rc(1)
    endif()
    if(NOT err MATCHES "${hint}")
      message(FATAL_ERROR "${cmd}: no access hint with the rule's command:\n${err}")
    endif()
  endforeach()

elseif(CASE STREQUAL "transfer")
  # A test file downloaded to the instrument comes back field for field by upload; one bed,
  # so one instrument, for both runs.
  file(COPY ${CASES}/writer_order.rcf DESTINATION ${WORK})
  execute_process(COMMAND ${BED} -- sh -c "\"$0\" --device hid download \"$1\" && \"$0\" --device hid upload \"$2\""
                          ${CLI} ${WORK}/writer_order.rcf ${WORK}/back.rcf
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
  expect_rc(0)
  expect_same_test_file(${WORK}/writer_order.rcf ${WORK}/back.rcf)

elseif(CASE STREQUAL "firmware")
  # The release carried by zi516 written block by block through the node; the instrument
  # then has it (check says so).
  file(WRITE ${WORK}/empty "")
  execute_process(COMMAND ${BED} -- sh -c "\"$0\" --device hid firmware update --yes --exe \"$1\" && \"$0\" --device hid firmware check --exe \"$1\""
                          ${CLI} ${APP}
                  INPUT_FILE ${WORK}/empty RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
  expect_rc(0)
  expect_out("^instrument: firmware [^\n]+\ncarried: [^\n]+\nupdate needed\n.*\nup to date\n$")
  if(NOT err MATCHES "firmware: ([0-9]+)/([0-9]+) blocks \\(100%\\)\nfirmware sent: ([0-9]+) blocks")
    message(FATAL_ERROR "progress of the update:\n${err}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
