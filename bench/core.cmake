zv_add_bench(bench_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/core/bench_core.cpp LIBS zv_core)
