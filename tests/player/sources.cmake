# The player's unit test sources, listed once for the Linux build (this
# folder's CMakeLists.txt) and the Wine suites (cmake/windows/tests). Paths
# are relative to this folder.
#
# The game, the session, the table drawn zoomed in, the container and page
# readers, loading a whole puzzle and laying out the maker it carries, on
# both systems (the Windows player's pictures through GDI+).
set(tx_player_portable_test_sources model_test.cpp session_test.cpp reader_test.cpp load_test.cpp
  maker_layout_test.cpp source_decode_test.cpp scene_test.cpp)
# The Linux decoders (libjpeg, giflib, libpng), the kept game's files
# through POSIX calls, and the detail copy for zooming in (its tests write
# JPEGs through libjpeg): Linux only.
set(tx_player_linux_test_sources decode_test.cpp decode_png_test.cpp progress_test.cpp detail_test.cpp)
