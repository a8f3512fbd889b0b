zv_add_test(test_support SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_support.cpp)
