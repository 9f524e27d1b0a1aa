# What a cross build for Windows on Linux needs besides the compiler (see
# toolchains/mingw-w64-x86_64.cmake): Wine to run the tests, and the libraries that the
# mingw-w64 tree lacks, taken from the sources and headers Debian ships for the host.

# Qt and hidapi for Windows, built from Debian's sources by scripts/windows-deps.sh into a
# cache outside the clone (the script names the folder; -DZI516_WINDOWS_DEPS=… chooses
# another). Only the program and the hidapi backend need them.
if(ZI516_BUILD_APP OR ZI516_HID)
  if(NOT ZI516_WINDOWS_DEPS)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh --prefix
                    OUTPUT_VARIABLE ZI516_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(NOT EXISTS ${ZI516_WINDOWS_DEPS}/.complete)
    message(FATAL_ERROR "Qt and hidapi for Windows are not built (${ZI516_WINDOWS_DEPS}): "
                        "run scripts/windows-deps.sh first, or configure with -DZI516_BUILD_APP=OFF -DZI516_HID=OFF")
  endif()
  message(STATUS "Qt and hidapi for Windows: ${ZI516_WINDOWS_DEPS}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZI516_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${ZI516_WINDOWS_DEPS})
  # Qt's build tools (moc, rcc, uic) are the host's: Debian's Qt of the same version.
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  if(ZI516_HID)
    add_library(zi516_hidapi STATIC IMPORTED)
    set_target_properties(zi516_hidapi PROPERTIES
      IMPORTED_LOCATION ${ZI516_WINDOWS_DEPS}/lib/libhidapi.a
      INTERFACE_INCLUDE_DIRECTORIES ${ZI516_WINDOWS_DEPS}/include)
  endif()
  # The test programs under Wine find Qt's DLLs and the mingw runtime through WINEPATH.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE libstdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(libstdcxx_dir ${libstdcxx_dll} DIRECTORY)
  set(ZI516_WINDOWS_RUNTIME_DIRS ${ZI516_WINDOWS_DEPS}/bin ${libstdcxx_dir} /usr/${ZI516_MINGW_TRIPLE}/lib)
endif()

# Every test runs the .exe files through wine64 in a Wine prefix of this build folder:
# no display, no debug chatter, and no offer to fetch Wine's Mono or Gecko.
find_program(ZI516_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZI516_WINE64)
  set(ZI516_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(ZI516_WINEPATH "")
  foreach(dir IN LISTS ZI516_WINDOWS_RUNTIME_DIRS)
    string(REPLACE "/" "\\" dir "Z:${dir}")
    string(APPEND ZI516_WINEPATH "${dir};")
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
else()
  message(WARNING "wine64 not found: the Windows tests can be built but not run here")
endif()

# GoogleTest from Debian's sources (googletest), built with the cross compiler.
if(ZI516_BUILD_TESTS)
  find_path(ZI516_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZI516_GOOGLETEST_SOURCE)
    message(FATAL_ERROR "GoogleTest sources not found (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZI516_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# nlohmann/json is header-only: its headers from the host, and only those (the host's
# include folder itself would hand glibc's headers to the cross compiler).
find_path(ZI516_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZI516_HOST_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian package nlohmann-json3-dev)")
endif()
set(json_include ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${ZI516_HOST_JSON_INCLUDE}/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
