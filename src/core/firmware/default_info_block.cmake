# Turns the release's default information block into an array initialiser for
# default_info_block.cpp. Included from src/core/CMakeLists.txt after the firmware module;
# a changed .bin re-runs the configuration.
set(_zi516_info_bin ${PROJECT_SOURCE_DIR}/firmware-release/default-info-block.bin)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zi516_info_bin})
file(SIZE ${_zi516_info_bin} _zi516_info_size)
if(NOT _zi516_info_size EQUAL 2048)
  message(FATAL_ERROR "${_zi516_info_bin} holds ${_zi516_info_size} bytes; it must hold 2048")
endif()
file(READ ${_zi516_info_bin} _zi516_info_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _zi516_info_hex "${_zi516_info_hex}")
# 16 values a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" _zi516_info_hex "${_zi516_info_hex}")
set(_zi516_info_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/firmware)
file(CONFIGURE OUTPUT ${_zi516_info_dir}/default_info_block_data.inc CONTENT "${_zi516_info_hex}\n")
target_include_directories(zi516core_firmware PRIVATE ${_zi516_info_dir})
