# Tests of the configuration and the local databases.
set(_zv_config_tests "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_zvsqldatabase SOURCES ${_zv_config_tests}/tst_zvsqldatabase.cpp LIBS zv_config TIMEOUT 120)
