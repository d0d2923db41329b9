# The platform layer's test sources, listed once for the Linux build (this
# folder's CMakeLists.txt) and the Wine suites (cmake/windows/tests). Paths
# are relative to this folder.
#
# Paths, files and command lines, on both systems.
set(tx_platform_portable_test_sources paths_test.cpp files_test.cpp command_line_test.cpp user_settings_test.cpp
  preview_verdict_test.cpp)
# The FLTK and console faces: Linux only.
set(tx_platform_linux_test_sources ui_faces_test.cpp fltk_preview_test.cpp)
