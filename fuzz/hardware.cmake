# The kernel uevent parser and the USB/PCI id-file reader of the hardware library.
zv_add_fuzzer(hardware_uevent_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/hardware_uevent_fuzzer.cpp LIBS zv_hardware)
zv_add_fuzzer(hardware_idfile_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/hardware_idfile_fuzzer.cpp LIBS zv_hardware)
