# Host, clock, screens, box figures, unit checks, and the common operations on them.
zv_add_test(test_sysops_host SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sysops_host.cpp LIBS zv_system TIMEOUT 120)
foreach(t sysops_units sysops_figures misccommon_ops)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/tst_${t}.cpp")
    zv_add_test(test_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${t}.cpp LIBS zv_system TIMEOUT 120)
  endif()
endforeach()
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/tst_sysops_screens.cpp")
  zv_add_test(test_sysops_screens SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sysops_screens.cpp
              LIBS zv_system PkgConfig::ZV_XRANDR TIMEOUT 120)
endif()
