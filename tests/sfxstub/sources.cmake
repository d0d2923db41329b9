# The stub's test sources, listed once for the Linux build (this folder's
# CMakeLists.txt) and the Wine suites (cmake/windows/tests). Paths are
# relative to this folder.
#
# The block layout and the extraction, on both systems.
set(tx_sfxstub_portable_test_sources layout_test.cpp extract_test.cpp)
# The command that follows extraction and the whole stub run, through POSIX
# calls: Linux only.
set(tx_sfxstub_linux_test_sources command_test.cpp stub_run_test.cpp)
