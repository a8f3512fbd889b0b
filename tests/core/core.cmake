# Tests of the core utilities and logging (and the privilege helpers of SystemSpecific).
set(_zv_core_tests "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_pathbuilder SOURCES ${_zv_core_tests}/tst_pathbuilder.cpp LIBS zv_core TIMEOUT 120)
