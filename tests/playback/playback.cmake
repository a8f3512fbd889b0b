# Tests of the playback data model.
set(_pb "${CMAKE_CURRENT_LIST_DIR}")
foreach(_t playlistdata screendefinition transition trigger block spotinstance holiday media playlist)
  if(EXISTS "${_pb}/tst_${_t}.cpp")
    zv_add_test(test_playback_${_t} SOURCES "${_pb}/tst_${_t}.cpp" "${_pb}/playbacktestutil.h"
      LIBS zv_playback Qt5::Xml TIMEOUT 120 LABELS playback)
  endif()
endforeach()
