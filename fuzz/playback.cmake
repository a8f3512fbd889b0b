# The playlist XML reader and the spot JSON reader of the playback model.
zv_add_fuzzer(playback_playlist_fuzzer SOURCES "${CMAKE_CURRENT_LIST_DIR}/playback_playlist_fuzzer.cpp"
  LIBS zv_playback Qt5::Xml)
zv_add_fuzzer(playback_spot_fuzzer SOURCES "${CMAKE_CURRENT_LIST_DIR}/playback_spot_fuzzer.cpp" LIBS zv_playback)
