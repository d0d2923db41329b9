# The zip writer's test sources, listed once for the Linux build (this
# folder's CMakeLists.txt, one program per list) and the Wine suite
# (cmake/windows/tests, one program of them all). Paths are relative to this
# folder.
set(tx_zip_deflate_test_sources crc32_test.cpp deflate_test.cpp deflate_pieces_test.cpp deflate_pin_test.cpp)
set(tx_zip_records_test_sources zip_records_test.cpp)
set(tx_zip_writer_test_sources zip_writer_test.cpp)
set(tx_zip_update_test_sources zip_update_test.cpp)
# The code lengths' property tests: in the Linux build alone.
set(tx_zip_linux_test_sources huffman_test.cpp)
