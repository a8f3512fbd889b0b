# Tests of the monitoring application. The stand-ins of the installation's
# neighbours (supervisor, service processes, systemctl) come with zv_testsupport.
set(_zv_app_tests "${CMAKE_CURRENT_LIST_DIR}")
zv_add_test(test_app_resourcestat SOURCES ${_zv_app_tests}/tst_resourcestat.cpp LIBS zv_app TIMEOUT 60)
zv_add_test(test_app_resourcehistory SOURCES ${_zv_app_tests}/tst_resourcehistory.cpp LIBS zv_app TIMEOUT 60)
zv_add_test(test_app_logparser SOURCES ${_zv_app_tests}/tst_logparser.cpp LIBS zv_app TIMEOUT 120)
zv_add_test(test_app_sampler SOURCES ${_zv_app_tests}/tst_inforetriever.cpp LIBS zv_app TIMEOUT 180)
zv_add_test(test_app_model SOURCES ${_zv_app_tests}/tst_playerkestrand.cpp LIBS zv_app TIMEOUT 240)
zv_add_test(test_app_startup SOURCES ${_zv_app_tests}/tst_startup.cpp LIBS zv_app TIMEOUT 240)
# The built tool runs in this one.
add_dependencies(test_app_startup zvPlayerKestrand)
set_property(TEST test_app_startup APPEND PROPERTY ENVIRONMENT "ZV_TOOL_BINARY=$<TARGET_FILE:zvPlayerKestrand>")
