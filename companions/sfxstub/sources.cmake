# The stub's sources, listed once for both builds: the Linux one
# (companions/sfxstub) and the Windows cross build (cmake/windows/sfxstub).
# Paths are relative to companions/sfxstub.
set(tx_sfxstub_core_sources byte_source.cpp sfx_layout.cpp extract.cpp command.cpp self_extract.cpp)
set(tx_sfxstub_linux_sources stub_files_linux.cpp)
set(tx_sfxstub_windows_sources stub_files_windows.cpp)
