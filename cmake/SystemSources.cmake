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
