# The container's test sources, listed once for the Linux build (this
# folder's CMakeLists.txt) and the Wine suites (cmake/windows/tests). Paths
# are relative to this folder.
set(tx_package_portable_test_sources container_test.cpp sfx_config_test.cpp)
