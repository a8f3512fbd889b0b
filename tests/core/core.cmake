# Tests of the core utilities and logging (and the privilege helpers of SystemSpecific).
set(_zv_core_tests "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_pathbuilder SOURCES ${_zv_core_tests}/tst_pathbuilder.cpp LIBS zv_core TIMEOUT 120)
zv_add_test(test_filehandling SOURCES ${_zv_core_tests}/tst_filehandling.cpp LIBS zv_core TIMEOUT 120)
zv_add_test(test_logger SOURCES ${_zv_core_tests}/tst_logger.cpp LIBS zv_core TIMEOUT 120)
zv_add_test(test_messagehandler SOURCES ${_zv_core_tests}/tst_messagehandler.cpp LIBS zv_core TIMEOUT 120)
zv_add_test(test_environmenthandling SOURCES ${_zv_core_tests}/tst_environmenthandling.cpp LIBS zv_core TIMEOUT 60)
zv_add_test(test_processhandling SOURCES ${_zv_core_tests}/tst_processhandling.cpp
  ${_zv_core_tests}/boxuser.cpp ${_zv_core_tests}/boxuser.h LIBS zv_core TIMEOUT 120)
zv_add_test(test_commonprocesses SOURCES ${_zv_core_tests}/tst_commonprocesses.cpp LIBS zv_core TIMEOUT 120)
zv_add_test(test_systemprivileges SOURCES ${_zv_core_tests}/tst_systemprivileges.cpp
  ${_zv_core_tests}/boxuser.cpp ${_zv_core_tests}/boxuser.h LIBS zv_system TIMEOUT 120)
