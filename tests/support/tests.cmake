zv_add_test(test_support SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_support.cpp)
zv_add_test(test_logcapture SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_logcapture.cpp TIMEOUT 60)
