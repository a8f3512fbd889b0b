# Benchmarks of the configuration and the local databases.
zv_add_bench(bench_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/config/bench_config.cpp LIBS zv_config)
