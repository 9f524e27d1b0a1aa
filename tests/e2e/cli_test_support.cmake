# What the command-line test scripts share (cmake -P): their scratch folder and the check of
# an exit code. The scripts keep the program's rc, out and err in variables of these names.

# WORK made anew (kept for the "in_use_probe" case, which runs beside another case) and
# used as the runtime folder of the device lock and for the simulated instrument's memory,
# so a case neither sees nor disturbs other programs or the user's files.
macro(use_scratch_folder)
  if(NOT CASE STREQUAL "in_use_probe")
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK})
  endif()
  set(ENV{XDG_RUNTIME_DIR} ${WORK})
  set(ENV{ZI516_DEVICE} "")
  set(ENV{ZI516_SIM_STATE} ${WORK}/sim.state)
endmacro()

# expect_rc(WANT [WHAT]): the exit code must be WANT; WHAT names the command on failure.
function(expect_rc want)
  if(NOT rc STREQUAL "${want}")
    set(what "")
    if(ARGC GREATER 1)
      set(what "${ARGV1}: ")
    endif()
    message(FATAL_ERROR "${what}expected exit ${want}, got '${rc}'\nstdout: ${out}\nstderr: ${err}")
  endif()
endfunction()

# expect_out(PATTERN): the standard output must match PATTERN.
function(expect_out pattern)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "stdout does not match '${pattern}':\n${out}\nstderr: ${err}")
  endif()
endfunction()

# expect_same_test_file(SENT BACK): the test file BACK holds every field of SENT, as the
# Linux zi516-cli (CLI) dumps them.
function(expect_same_test_file sent back)
  foreach(f sent back)
    execute_process(COMMAND ${CLI} rcf dump ${${f}} RESULT_VARIABLE rc OUTPUT_VARIABLE dump_${f} ERROR_VARIABLE err)
    expect_rc(0 "rcf dump ${${f}}")
  endforeach()
  if(NOT dump_sent STREQUAL dump_back OR dump_back STREQUAL "")
    message(FATAL_ERROR "the uploaded file differs:\n${dump_sent}\n---\n${dump_back}")
  endif()
endfunction()
