# Tests of the tool runtime: command line, signals and shutdown, the killable
# thread and the add-on framework.
set(rt "${CMAKE_CURRENT_LIST_DIR}")

# Real add-on payloads built for the tests: a small shared library and a Qt
# plug-in, copied by the tests into their temporary add-on trees.
add_library(zvtest_addonlib SHARED "${rt}/addons/testlibrary.c")
set_target_properties(zvtest_addonlib PROPERTIES PREFIX "" OUTPUT_NAME "testlibrary"
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/runtime-addons")
add_library(zvtest_qtplugin MODULE "${rt}/addons/testplugin.cpp" "${rt}/addons/testplugin.h")
set_target_properties(zvtest_qtplugin PROPERTIES PREFIX "" OUTPUT_NAME "testplugin"
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/runtime-addons")
target_include_directories(zvtest_qtplugin PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(zvtest_qtplugin PRIVATE Qt5::Core zv_warnings)

function(zv_runtime_addon_payloads test)
  add_dependencies(${test} zvtest_addonlib zvtest_qtplugin)
  target_compile_definitions(${test} PRIVATE
    ZV_TEST_ADDON_LIBRARY="$<TARGET_FILE:zvtest_addonlib>"
    ZV_TEST_ADDON_PLUGIN="$<TARGET_FILE:zvtest_qtplugin>")
endfunction()

zv_add_test(test_argumenthelper SOURCES "${rt}/tst_argumenthelper.cpp" LIBS zv_runtime TIMEOUT 120)
zv_add_test(test_shutdownhelper SOURCES "${rt}/tst_shutdownhelper.cpp" LIBS zv_runtime TIMEOUT 180)
zv_add_test(test_killablethread SOURCES "${rt}/tst_killablethread.cpp" LIBS zv_runtime TIMEOUT 60)
# The watchdog's 240 s, waited out once for every case that needs it.
zv_add_test(test_killablethread_slow SOURCES "${rt}/tst_killablethread_slow.cpp"
  LIBS zv_runtime LABELS slow TIMEOUT 420)
zv_add_test(test_addonfactory SOURCES "${rt}/tst_addonfactory.cpp" "${rt}/addonimpls.h" LIBS zv_runtime TIMEOUT 120)
zv_runtime_addon_payloads(test_addonfactory)
zv_add_test(test_addons SOURCES "${rt}/tst_addons.cpp" "${rt}/addontree.h" LIBS zv_runtime TIMEOUT 180)
zv_runtime_addon_payloads(test_addons)
zv_add_test(test_addonmanager SOURCES "${rt}/tst_addonmanager.cpp" "${rt}/addonimpls.h" LIBS zv_runtime TIMEOUT 180)
zv_runtime_addon_payloads(test_addonmanager)
