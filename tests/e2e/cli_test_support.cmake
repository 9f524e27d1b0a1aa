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
