# Makes the desktop icon from the program's own picture: the whole
# demonstration at maximum speed with no display, frame 350 (the finished fan,
# its colours cycling) saved as a snapshot and scaled by scripts/make_icon.py.
#   cmake -DPROGRAM=... -DPYTHON=... -DSCRIPT=... -DSNAPSHOT=... -DICON=... -DSIZE=... -P MakeIcon.cmake
execute_process(
  COMMAND ${PROGRAM} --speed=max --display=none --keys=a,b@400,c@600,d@700,enter@800 --snapshot=350:${SNAPSHOT}
  OUTPUT_QUIET
  RESULT_VARIABLE status)
# The last key, Enter, is the exit status.
if(NOT status EQUAL 13 OR NOT EXISTS ${SNAPSHOT})
  message(FATAL_ERROR "palette-demo did not make its snapshot (status ${status})")
endif()
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${SNAPSHOT} ${ICON} ${SIZE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_icon.py failed (status ${status})")
endif()
