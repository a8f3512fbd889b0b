set(_hw "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_hwdevicemapper SOURCES ${_hw}/tst_hwdevicemapper.cpp ${_hw}/hwtestutil.h LIBS zv_hardware TIMEOUT 180)
zv_add_test(test_udevmonitor SOURCES ${_hw}/tst_udevmonitor.cpp ${_hw}/hwtestutil.h LIBS zv_hardware TIMEOUT 120)
zv_add_test(test_networkdevicemanager SOURCES ${_hw}/tst_networkdevicemanager.cpp ${_hw}/hwtestutil.h LIBS zv_hardware TIMEOUT 300)
