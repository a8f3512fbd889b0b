# Reading a large playlist file, beside a bare DOM parse of the same file.
zv_add_bench(bench_playlist SOURCES "${CMAKE_CURRENT_LIST_DIR}/playback/bench_playlist.cpp"
  LIBS zv_playback Qt5::Xml)
