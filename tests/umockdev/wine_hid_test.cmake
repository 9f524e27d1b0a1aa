# The Windows build's zi516-cli.exe --device hid under Wine, through the emulated hidraw
# device (Wine's HID stack, hidapi's Windows backend, overlapped reads).
# cmake -DBED=... -DRUN=wine_hid_run.sh -DWINE=wine64 -DPREFIX=... -DCLI_EXE=... -DCLI=...
#       -DAPP_EXE=... -DCASES=... -DCASE=... -DWORK=... -P wine_hid_test.cmake
#   CLI: the Linux zi516-cli, to compare test files; APP_EXE: zi516.exe with its package;
#   PROGRAM_EXE, WINE_RUN: the Windows program's test and the Windows build's wine-run.
include(${CMAKE_CURRENT_LIST_DIR}/../e2e/cli_test_support.cmake)
use_scratch_folder()
if(NOT EXISTS "${CLI_EXE}" OR NOT WINE)
  message("SKIPPED: the Windows build (${CLI_EXE}) or wine64 is missing")
  return()
endif()

# wine_bed(BED-OPTIONS... -- SHELL-COMMAND): SHELL-COMMAND under Wine beside the bed, with
# $WINE and $CLI set.
function(wine_bed)
  set(args ${ARGN})
  list(FIND args "--" split)
  list(SUBLIST args 0 ${split} options)
  math(EXPR first "${split} + 1")
  list(GET args ${first} command)
  execute_process(COMMAND ${BED} ${options} -- ${RUN} ${WINE} ${PREFIX} ${CLI_EXE}
                          sh -c "${command}"
                  WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 110)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# winpath(VAR PATH): PATH as Wine names it (the Z: drive).
function(winpath var path)
  string(REPLACE "/" "\\" path "Z:${path}")
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "list")
  wine_bed(--keyboard -- "\"$WINE\" \"$CLI\" --device hid list")
  expect_rc(0)
  # Windows' interface paths; the keyboard is listed, not taken for the instrument.
  expect_out("\\\\\\\\\\?\\\\hid#vid_c251&pid_0516[^\t]*\tC251:0516\t65\tinstrument\tfree\t[^\n]*ZI-516\n")
  expect_out("\tC31C\t|046D:C31C\t[0-9]+\tother HID device\t")

elseif(CASE STREQUAL "info")
  wine_bed(-- "\"$WINE\" \"$CLI\" --device hid info")
  expect_rc(0)
  expect_out("^        序 列 号: [0-9]+\n\n        硬件版本: ")
  if(out MATCHES "序 列 号: 0000000000")
    message(FATAL_ERROR "info shows the empty record:\n${out}")
  endif()

elseif(CASE STREQUAL "monitor")
  wine_bed(--codes-every 200 -- "\"$WINE\" \"$CLI\" --device hid monitor --count 3 --format csv")
  expect_rc(0)
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  list(LENGTH lines n)
  if(NOT n EQUAL 4 OR NOT out MATCHES "^time,format,carrier_khz,amplitude_v,full_code\r?\n")
    message(FATAL_ERROR "expected the header and three codes:\n${out}\nstderr: ${err}")
  endif()

elseif(CASE STREQUAL "unplug")
  # Codes arrive, then the instrument is pulled (after Wine's start): the monitor says so
  # and fails, it does not hang.
  wine_bed(--codes-every 200 --unplug-after 9000 -- "\"$WINE\" \"$CLI\" --device hid monitor --format csv")
  expect_rc(1)
  expect_out("^time,format,carrier_khz,amplitude_v,full_code\r?\n.+")
  if(NOT err MATCHES "the instrument was disconnected")
    message(FATAL_ERROR "no disconnection message:\n${err}")
  endif()

elseif(CASE STREQUAL "replug")
  # Pulled and plugged again: the instrument is back under a new interface, and answers.
  wine_bed(--unplug-after 7000 --replug-after 2000 --
           "\"$WINE\" \"$CLI\" --device hid list && sleep 10 && \"$WINE\" \"$CLI\" --device hid list && \"$WINE\" \"$CLI\" --device hid info")
  expect_rc(0)
  string(REGEX MATCHALL "[^\n\t]*\tC251:0516\t" listed "${out}")
  list(LENGTH listed n)
  list(REMOVE_DUPLICATES listed)
  list(LENGTH listed distinct)
  if(NOT n EQUAL 2 OR NOT distinct EQUAL 2)
    message(FATAL_ERROR "expected the instrument once before and once after, under another path:\n${out}")
  endif()
  expect_out("        序 列 号: [0-9]+")

elseif(CASE STREQUAL "transfer")
  # A test file downloaded to the instrument comes back field for field by upload.
  file(COPY ${CASES}/writer_order.rcf DESTINATION ${WORK})
  winpath(sent ${WORK}/writer_order.rcf)
  winpath(back ${WORK}/back.rcf)
  wine_bed(-- "\"$WINE\" \"$CLI\" --device hid download '${sent}' && \"$WINE\" \"$CLI\" --device hid upload '${back}'")
  expect_rc(0)
  expect_same_test_file(${WORK}/writer_order.rcf ${WORK}/back.rcf)

elseif(CASE STREQUAL "firmware")
  # The release carried by zi516.exe written block by block through Wine's HID stack; the
  # instrument then has it (check says so).
  winpath(app ${APP_EXE})
  wine_bed(-- "\"$WINE\" \"$CLI\" --device hid firmware update --yes --exe '${app}' </dev/null && \"$WINE\" \"$CLI\" --device hid firmware check --exe '${app}'")
  expect_rc(0)
  expect_out("^instrument: firmware [^\n]+\r?\ncarried: [^\n]+\r?\nupdate needed\r?\n.*\nup to date\r?\n$")

elseif(CASE STREQUAL "program")
  # tst_wine_hid_program.exe on the X display it is given; it writes its report into a file
  # (a Qt Test program's console output is lost on a pipe under Wine). It finds the Qt and
  # mingw DLLs where the Windows build's own runner does (its WINEPATH).
  if(NOT EXISTS "${PROGRAM_EXE}" OR NOT EXISTS "${WINE_RUN}")
    message("SKIPPED: ${PROGRAM_EXE} or ${WINE_RUN} is missing")
    return()
  endif()
  file(STRINGS ${WINE_RUN} winepath REGEX "^export WINEPATH=")
  string(REGEX REPLACE "^export WINEPATH='(.*)'$" "\\1" winepath "${winepath}")
  set(ENV{WINEPATH} "${winepath}")
  set(ENV{ZI516_WINE_DISPLAY} 1)
  set(ENV{ZI516_WINE_HID_BED} 1)
  winpath(report ${WORK}/report.txt)
  wine_bed(--codes-every 200 --unplug-after 30000 --replug-after 3000 -- "\"$WINE\" '${PROGRAM_EXE}' -o '${report},txt'")
  if(NOT EXISTS ${WORK}/report.txt)
    message(FATAL_ERROR "no report (exit ${rc}):\n${out}\n${err}")
  endif()
  file(READ ${WORK}/report.txt report)
  message("${report}")
  expect_rc(0)
  if(NOT report MATCHES "Totals: 3 passed, 0 failed, 0 skipped")
    message(FATAL_ERROR "the program's test did not pass whole")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
