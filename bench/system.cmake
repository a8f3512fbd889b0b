# Reading the /proc figures of 1, 10 and 50 processes, beside a plain open/read loop.
zv_add_bench(bench_processfigures SOURCES ${CMAKE_CURRENT_LIST_DIR}/system/bench_processfigures.cpp LIBS zv_system)
