# What the native program and the web page share beside the emulated PC:
# the command line and its key scripts, the host's keys, the PNG encoder and its deflate, the
# picture scaler, the palette view, the paused run's steps, the snapshot's
# bytes and the message helpers.
set(PALETTE_DEMO_COMMON_SOURCES
  platform/common/activity_view.cpp
  platform/common/deflate.cpp
  platform/common/host_keys.cpp
  platform/common/key_script_parser.cpp
  platform/common/message.cpp
  platform/common/options.cpp
  platform/common/palette_view.cpp
  platform/common/png.cpp
  platform/common/run_steps.cpp
  platform/common/scaler.cpp
  platform/common/snapshot_bytes.cpp
)
# The scaler's inner loops, built for speed where the rest is built small.
set(PALETTE_DEMO_SCALER_SOURCE platform/common/scaler.cpp)
