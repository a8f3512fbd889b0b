# Benchmarks of the monitoring application. Their large inputs (a 100 MB log,
# 3 million history rows) are made when they run, in a temporary folder.
set(_zv_app_bench "${CMAKE_CURRENT_LIST_DIR}/app")
# The two on the stand-in box need the test support (built with the tests).
if(TARGET zv_testsupport)
  # One sampling pass for 1, 10 and 50 running stand-in services.
  zv_add_bench(bench_app_sampling SOURCES ${_zv_app_bench}/bench_sampling.cpp
    LIBS zv_app zv_testsupport)
  # The model's memory after a thousand and after a million samples per series.
  zv_add_bench(bench_app_memory SOURCES ${_zv_app_bench}/bench_memory.cpp
    LIBS zv_app zv_testsupport)
endif()
# The log pass on a daily log of 1 MB and 100 MB, beside grep -c.
zv_add_bench(bench_app_logparse SOURCES ${_zv_app_bench}/bench_logparse.cpp LIBS zv_app)
# One refresh's history work with 0 and 3 million rows in the table.
zv_add_bench(bench_app_history SOURCES ${_zv_app_bench}/bench_history.cpp LIBS zv_app)
