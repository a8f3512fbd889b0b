# The "addon.json" reader of the add-on factory.
zv_add_fuzzer(fuzz_addonmetadata SOURCES "${CMAKE_CURRENT_LIST_DIR}/fuzz_addonmetadata.cpp" LIBS zv_runtime)
