# The window display's module, one file for each of its jobs: the display
# itself, SDL's video driver, the picture's dirty rows, the F12 views beside
# it, screenshots, full screen without a window manager and the window
# system's connection.
set(PALETTE_DEMO_WINDOW_SOURCES
  platform/host/display/window.cpp
  platform/host/display/window_connection.cpp
  platform/host/display/window_full_screen.cpp
  platform/host/display/window_picture.cpp
  platform/host/display/window_pixels.cpp
  platform/host/display/window_screenshot.cpp
  platform/host/display/window_side_views.cpp
  platform/host/display/window_video_driver.cpp
)
