# zi516-cli firmware package / check / update with the release packed onto zi516, against
# the simulated instrument. cmake -DCLI=... -DAPP=... -DRELEASE=... -DCASE=... -DWORK=... -P
#   WORK: a scratch folder; the runtime folder of the device lock and the simulated
#   instrument's memory (which keeps the firmware checksum between runs, like hardware).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{XDG_RUNTIME_DIR} ${WORK})
set(ENV{ZI516_DEVICE} "")
set(ENV{ZI516_SIM_STATE} ${WORK}/sim.state)

# Standard input is never a terminal here: an empty file.
file(WRITE ${WORK}/empty "")
function(cli)
  execute_process(COMMAND ${CLI} --device sim ${ARGN} INPUT_FILE ${WORK}/empty
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect rc_want out_re)
  if(NOT rc STREQUAL "${rc_want}" OR NOT out MATCHES "${out_re}")
    message(FATAL_ERROR "expected exit ${rc_want} and output matching '${out_re}', got '${rc}'\n"
                        "stdout: ${out}\nstderr: ${err}")
  endif()
endfunction()

set(x "[0-9A-F]")
set(sum "0x${x}${x}${x}${x}${x}${x}${x}${x}")

if(CASE STREQUAL "update")
  set(needed "^instrument: firmware [0-9.]+, checksum ${sum}\ncarried:    release [^\n]+, checksum ${sum} for this instrument\nupdate needed\n$")
  cli(firmware check --exe ${APP})
  expect(2 "${needed}")
  # Without --yes, and no terminal to ask on: refused, nothing sent.
  cli(firmware update --exe ${APP})
  expect(1 "${needed}")
  if(NOT err MATCHES "without --yes")
    message(FATAL_ERROR "update without --yes: ${err}")
  endif()
  cli(firmware check --exe ${APP})
  expect(2 "update needed")
  # Plain progress lines on a pipe, and every block written.
  cli(firmware update --yes --exe ${APP})
  expect(0 "update needed")
  if(NOT err MATCHES "^firmware: 0/([0-9]+) blocks \\(0%\\)\n.*firmware: ([0-9]+)/([0-9]+) blocks \\(100%\\)\nfirmware sent: ([0-9]+) blocks")
    message(FATAL_ERROR "progress of the update: ${err}")
  endif()
  # The instrument restarted with the new firmware: both commands now find it up to date.
  cli(firmware check --exe ${APP})
  expect(0 "\nup to date\n$")
  cli(firmware update --yes --exe ${APP})
  expect(0 "\nup to date\n$")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "an up-to-date instrument was sent something: ${err}")
  endif()

elseif(CASE STREQUAL "package")
  cli(firmware package ${APP})
  file(STRINGS ${RELEASE}/release.txt lines REGEX "^(name|version|date) *=")
  expect(0 "package of 5 entries\n")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[a-z]+ *= *" "" value "${line}")
    if(NOT out MATCHES "\"${value}\"\n")
      message(FATAL_ERROR "release text '${value}' not listed:\n${out}")
    endif()
  endforeach()
  expect(0 "  3  flash image +[0-9]+ bytes at [0-9]+\n  4  information block +[0-9]+ bytes at [0-9]+\nflash end: 0x${x}+ \\([0-9]+ blocks of 2048 bytes from 0x8000\\)\nchecksum for a zero key: ${sum}\n$")
  # A file without a package, and one that cannot be read.
  cli(firmware package ${WORK}/empty)
  expect(1 "^$")
  cli(firmware package ${WORK}/missing)
  expect(1 "^$")
  if(NOT err MATCHES "cannot read")
    message(FATAL_ERROR "missing file: ${err}")
  endif()
  cli(firmware package a b)
  expect(2 "^$")

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
