# The player's sources, listed once for both builds: the Linux one
# (companions/player) and the Windows cross build (cmake/windows/player).
# Paths are relative to companions/player.
#
# One folder a layer, lowest first; a file includes only from its own folder
# and the folders before it (checked at configure time, see CMakeLists.txt):
#
#   model  <- system <- puzzle <- image <- render <- play <- linux | win32
#
#   model   the game itself: the cut, the pieces and their groups, the view
#           onto the table, the keys; no system call and no drawing
#   system  the few file operations and the detached start, one face each
#           for POSIX and for Win32
#   puzzle  what a puzzle carries: the container, the page, the sound, the
#           kept game's text and the maker laid out for "Make your own"
#   image   pictures: decoding, shrinking as they are read, the detail copy
#   render  drawing the table, the pieces and the overlays into an image
#   play    one playing of a puzzle (the session) and the puzzle it loads
#   linux, win32   the hosts: a window, its events, its sound
set(tx_player_model_sources model/cut.cpp model/game.cpp model/view.cpp)
set(tx_player_system_sources system/small_files.cpp)
set(tx_player_system_linux_sources system/small_files_linux.cpp system/detached_start_linux.cpp)
set(tx_player_system_windows_sources system/small_files_windows.cpp system/detached_start_windows.cpp)
set(tx_player_puzzle_sources puzzle/text.cpp puzzle/container.cpp puzzle/page.cpp puzzle/wav.cpp puzzle/progress.cpp
  puzzle/maker_layout.cpp puzzle/make_your_own.cpp)
set(tx_player_puzzle_linux_sources puzzle/maker_files_linux.cpp)
set(tx_player_puzzle_windows_sources puzzle/maker_files_windows.cpp)
# Bitmaps are read by both players as the maker reads them (decode_bmp.cpp).
set(tx_player_image_sources image/image.cpp image/reduce.cpp image/detail.cpp image/decode_bmp.cpp)
# Linux decodes over libjpeg-turbo, giflib and libpng; Windows through WIC
# (JPEG, PNG) and GDI+ (the other kinds but bitmaps).
set(tx_player_image_linux_sources image/decode_jpeg.cpp image/decode_gif.cpp image/decode_png.cpp)
set(tx_player_image_windows_sources image/gdiplus_decode.cpp)
set(tx_player_render_sources render/raster.cpp render/scene.cpp render/font.cpp render/overlays.cpp)
set(tx_player_play_sources play/session.cpp play/progress_file.cpp play/puzzle.cpp play/window_title.cpp
  play/test_hooks.cpp)

# Everything below the hosts: the toolkit-free part that both players share,
# and each system's faces of it.
set(tx_player_portable_sources ${tx_player_model_sources} ${tx_player_system_sources} ${tx_player_puzzle_sources}
  ${tx_player_image_sources} ${tx_player_render_sources} ${tx_player_play_sources})
set(tx_player_linux_sources ${tx_player_system_linux_sources} ${tx_player_puzzle_linux_sources}
  ${tx_player_image_linux_sources})
set(tx_player_windows_sources ${tx_player_system_windows_sources} ${tx_player_puzzle_windows_sources}
  ${tx_player_image_windows_sources})
# The hosts: the FLTK window with its ALSA sound and browser, and the Win32
# window with its sound.
set(tx_player_linux_host_sources linux/main.cpp linux/player_window.cpp linux/alsa_sound.cpp linux/browser.cpp)
set(tx_player_windows_host_sources win32/main.cpp win32/player_window.cpp win32/sound.cpp)
