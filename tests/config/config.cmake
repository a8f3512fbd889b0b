# Tests of the configuration and the local databases.
set(_zv_config_tests "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_zvsqldatabase SOURCES ${_zv_config_tests}/tst_zvsqldatabase.cpp LIBS zv_config TIMEOUT 120)
zv_add_test(test_config SOURCES ${_zv_config_tests}/tst_config.cpp LIBS zv_config TIMEOUT 240)
zv_add_test(test_configvalues SOURCES ${_zv_config_tests}/tst_configvalues.cpp LIBS zv_config TIMEOUT 120)
zv_add_test(test_settingsfiles SOURCES ${_zv_config_tests}/tst_settingsfiles.cpp LIBS zv_config TIMEOUT 120)
zv_add_test(test_reportstorage SOURCES ${_zv_config_tests}/tst_reportstorage.cpp LIBS zv_config TIMEOUT 120)
zv_add_test(test_obxwriter SOURCES ${_zv_config_tests}/tst_obxwriter.cpp LIBS zv_config TIMEOUT 120)
