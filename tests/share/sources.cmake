# Sharing's test sources, listed once for the Linux build (this folder's
# CMakeLists.txt) and the Wine suites (cmake/windows/tests). Paths are
# relative to this folder.
#
# Test Puzzle, help, uninstall and Send To A Friend, on both systems.
set(tx_share_portable_test_sources
  trial_run_test.cpp help_uninstall_test.cpp uninstall_test.cpp mailto_test.cpp send_to_friend_test.cpp)
# Each system's mail face: xdg-email and xdg-mime on Linux, the registry and
# Simple MAPI under Wine.
set(tx_share_linux_test_sources linux_mail_client_test.cpp)
set(tx_share_windows_test_sources windows_mail_test.cpp)
