# Host, clock, screens, box figures, unit checks, and the common operations on them.
foreach(t sysops_host sysops_units sysops_figures misccommon_ops)
  zv_add_test(test_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${t}.cpp LIBS zv_system TIMEOUT 120)
endforeach()
# The screen test talks to its own Xvfb through Xlib as well.
zv_add_test(test_sysops_screens SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sysops_screens.cpp
            LIBS zv_system PkgConfig::ZV_XRANDR TIMEOUT 120)
