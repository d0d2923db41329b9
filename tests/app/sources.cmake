# The forms' test sources with the scripted UI, listed once for the Linux
# build (this folder's CMakeLists.txt) and the Wine suites
# (cmake/windows/tests). Paths are relative to this folder.
set(tx_app_portable_test_sources main_window_test.cpp options_dialog_test.cpp)
# The Win32 host of the forms in real windows: the Wine suites only.
set(tx_app_win32_window_test_sources win32_form_window_test.cpp win32_picture_preview_test.cpp)
