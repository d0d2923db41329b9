# Make Puzzle's test sources, listed once for the Linux build (this folder's
# CMakeLists.txt) and the Wine suites (cmake/windows/tests). Paths are
# relative to this folder.
#
# The page and the builds, on both systems.
set(tx_make_portable_test_sources puzzle_page_test.cpp make_puzzle_test.cpp windows_build_test.cpp)
# The one-file page (its tests make and read pictures with libjpeg and
# libpng) and the start arguments: Linux only.
set(tx_make_linux_test_sources mail_page_test.cpp start_arguments_test.cpp fitting_copy_test.cpp
  carried_names_test.cpp)
