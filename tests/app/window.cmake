# Tests of the window: the QML loaded in-process with the real context
# objects, and the built tool on the demo box under Xvfb.
set(_zv_window_tests "${CMAKE_CURRENT_LIST_DIR}")

# The resources carry a qt.conf whose prefix is $(QTDIR): the tests point it
# at this machine's Qt so that the platform and QML plug-ins are found.
get_target_property(_zv_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND "${_zv_qmake}" -query QT_INSTALL_PLUGINS
  OUTPUT_VARIABLE _zv_qt_plugins OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _zv_qmake_rc)
if(NOT _zv_qmake_rc EQUAL 0 OR NOT _zv_qt_plugins)
  set(_zv_qt_plugins "/usr/lib/x86_64-linux-gnu/qt5/plugins")
endif()
get_filename_component(_zv_qt_prefix "${_zv_qt_plugins}" DIRECTORY)

zv_add_test(test_window_qml SOURCES ${_zv_window_tests}/tst_window_qml.cpp $<TARGET_OBJECTS:zv_app_qmlresources>
  LIBS zv_app TIMEOUT 180 LABELS window)
set_property(TEST test_window_qml APPEND PROPERTY ENVIRONMENT
  "QT_QUICK_BACKEND=software" "QTDIR=${_zv_qt_prefix}")

zv_add_test(test_window_x11 SOURCES ${_zv_window_tests}/tst_window_x11.cpp ${_zv_window_tests}/tst_window_screen.cpp
  ${_zv_window_tests}/tst_window_screen.h TIMEOUT 300 LABELS window)
add_dependencies(test_window_x11 zvPlayerKestrand)
target_compile_definitions(test_window_x11 PRIVATE
  ZV_WINDOW_TOOL="$<TARGET_FILE:zvPlayerKestrand>" ZV_WINDOW_BOX="${PROJECT_SOURCE_DIR}/tests/support/box/box.sh")
