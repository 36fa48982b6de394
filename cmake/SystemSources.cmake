# The system's own sources: the same files in every build, host and DOS.
# They are freestanding C++: no heap, exceptions, RTTI, iostream or static
# constructors.
set(PALETTE_DEMO_SYSTEM_SOURCES
  demo/demo.cpp
  vga/vga.cpp
  palette/palette.cpp
  palette/fade.cpp
  draw/line.cpp
  draw/pictures.cpp
)
set(PALETTE_DEMO_FREESTANDING_FLAGS
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
)

# The emulated PC: what the host program and the web page both run on;
# cmake/FontTable.cmake adds the text screen's glyph table, made at build time.
set(PALETTE_DEMO_PC_SOURCES
  platform/pc/activity.cpp
  platform/pc/adapter.cpp
  platform/pc/bios.cpp
  platform/pc/clock.cpp
  platform/pc/console.cpp
  platform/pc/input_status.cpp
  platform/pc/keyboard.cpp
  platform/pc/machine.cpp
  platform/pc/monitor.cpp
  platform/pc/run.cpp
  platform/pc/runtime.cpp
  platform/pc/text_screen.cpp
)
