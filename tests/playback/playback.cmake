# Tests of the playback data model.
set(_pb "${CMAKE_CURRENT_LIST_DIR}")
foreach(_t playlistdata screendefinition transition trigger block spotinstance holiday media playlist)
  if(EXISTS "${_pb}/tst_${_t}.cpp")
    zv_add_test(test_playback_${_t} SOURCES "${_pb}/tst_${_t}.cpp" "${_pb}/playbacktestutil.h"
      LIBS zv_playback Qt5::Xml TIMEOUT 120 LABELS playback)
    # Cases that compare with now run in a zone without daylight saving, so
    # that a moment written as local text reads back as the same moment on
    # any night of the year; the daylight-saving cases pick their own zone
    # in a child process.
    set_property(TEST test_playback_${_t} APPEND PROPERTY ENVIRONMENT "TZ=UTC")
  endif()
endforeach()
