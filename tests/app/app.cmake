# Tests of the monitoring application.
set(_zv_app_tests "${CMAKE_CURRENT_LIST_DIR}")

# The stand-ins of the installation's neighbours (supervisor, service
# processes, systemctl) come from tests/support/mocks; they join the test
# support library there when it has them, else they are built in here.
set(_zv_app_mocks "")
get_target_property(_zv_support_sources zv_testsupport SOURCES)
if(EXISTS "${PROJECT_SOURCE_DIR}/tests/support/mocks.cpp" AND NOT "${_zv_support_sources}" MATCHES "mocks.cpp")
  set(_zv_app_mocks "${PROJECT_SOURCE_DIR}/tests/support/mocks.cpp" "${PROJECT_SOURCE_DIR}/tests/support/mocks.h")
endif()

zv_add_test(test_app_resourcestat SOURCES ${_zv_app_tests}/tst_resourcestat.cpp LIBS zv_app TIMEOUT 60)
zv_add_test(test_app_resourcehistory SOURCES ${_zv_app_tests}/tst_resourcehistory.cpp LIBS zv_app TIMEOUT 60)
zv_add_test(test_app_logparser SOURCES ${_zv_app_tests}/tst_logparser.cpp ${_zv_app_mocks} LIBS zv_app TIMEOUT 120)
zv_add_test(test_app_sampler SOURCES ${_zv_app_tests}/tst_inforetriever.cpp ${_zv_app_mocks} LIBS zv_app TIMEOUT 180)
zv_add_test(test_app_model SOURCES ${_zv_app_tests}/tst_playerkestrand.cpp ${_zv_app_mocks} LIBS zv_app TIMEOUT 240)
zv_add_test(test_app_startup SOURCES ${_zv_app_tests}/tst_startup.cpp ${_zv_app_mocks} LIBS zv_app TIMEOUT 240)
# The built tool runs in these tests.
add_dependencies(test_app_startup zvPlayerKestrand)
set_property(TEST test_app_startup APPEND PROPERTY ENVIRONMENT "ZV_TOOL_BINARY=$<TARGET_FILE:zvPlayerKestrand>")
