# The player's sources, listed once for both builds: the Linux one
# (companions/player) and the Windows cross build (cmake/windows/player).
# Paths are relative to companions/player.
#
# The toolkit-free model and readers that both players share.
# Bitmaps are read by both players as the maker reads them (decode_bmp.cpp).
set(tx_player_model_sources
  text.cpp container.cpp page.cpp image.cpp reduce.cpp wav.cpp cut.cpp game.cpp view.cpp font.cpp progress.cpp
  raster.cpp detail.cpp scene.cpp session.cpp overlays.cpp puzzle.cpp small_files.cpp maker_layout.cpp
  make_your_own.cpp window_title.cpp decode_bmp.cpp)
# Linux: the other picture decoders, over libjpeg-turbo, giflib and libpng, the
# POSIX file face, and the FLTK host with its sound and browser.
set(tx_player_linux_sources decode_jpeg.cpp decode_gif.cpp decode_png.cpp small_files_linux.cpp
  detached_start_linux.cpp maker_files_linux.cpp)
set(tx_player_linux_host_sources
  linux/main.cpp linux/player_window.cpp linux/alsa_sound.cpp linux/browser.cpp test_hooks.cpp)
# Windows: the other pictures through WIC and GDI+, the wide-API file face, and the
# Win32 host with its sound.
set(tx_player_windows_sources small_files_windows.cpp detached_start_windows.cpp maker_files_windows.cpp test_hooks.cpp win32/gdiplus_decode.cpp)
set(tx_player_windows_host_sources win32/main.cpp win32/player_window.cpp win32/sound.cpp)
