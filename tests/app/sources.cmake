# The forms' test sources with the scripted UI, listed once for the Linux
# build (this folder's CMakeLists.txt) and the Wine suites
# (cmake/windows/tests). Paths are relative to this folder.
set(tx_app_portable_test_sources main_window_test.cpp options_dialog_test.cpp)
