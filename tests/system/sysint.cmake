# Tests of the D-Bus conventions, the supervisor link, service handling,
# process figures and the common operations of MiscCommon.
set(_zv_sysint_tests "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_dbusutils SOURCES ${_zv_sysint_tests}/tst_dbusutils.cpp LIBS zv_system TIMEOUT 180)
zv_add_test(test_dbuswardmoor SOURCES ${_zv_sysint_tests}/tst_dbuswardmoor.cpp LIBS zv_system TIMEOUT 180)
zv_add_test(test_serviceinstance SOURCES ${_zv_sysint_tests}/tst_serviceinstance.cpp LIBS zv_system TIMEOUT 240)
zv_add_test(test_servicesystemd SOURCES ${_zv_sysint_tests}/tst_servicesystemd.cpp LIBS zv_system TIMEOUT 240)
zv_add_test(test_serviceupstart SOURCES ${_zv_sysint_tests}/tst_serviceupstart.cpp LIBS zv_system TIMEOUT 180)
zv_add_test(test_servicegeneric SOURCES ${_zv_sysint_tests}/tst_servicegeneric.cpp LIBS zv_system TIMEOUT 180)
zv_add_test(test_processfigures SOURCES ${_zv_sysint_tests}/tst_processfigures.cpp LIBS zv_system TIMEOUT 240)
zv_add_test(test_processkilling SOURCES ${_zv_sysint_tests}/tst_processkilling.cpp LIBS zv_system TIMEOUT 180)
zv_add_test(test_misccommon SOURCES ${_zv_sysint_tests}/tst_misccommon.cpp LIBS zv_system TIMEOUT 180)
zv_add_test(test_misccommandlines SOURCES ${_zv_sysint_tests}/tst_misccommandlines.cpp LIBS zv_system TIMEOUT 180)
