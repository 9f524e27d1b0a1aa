# What a cross build for Windows on Linux needs besides the compiler (see
# toolchains/mingw-w64-x86_64.cmake): Wine to run the tests, and the libraries that the
# mingw-w64 tree lacks, taken from the sources and headers Debian ships for the host.

# Qt and hidapi for Windows, built from Debian's sources by scripts/windows-deps.sh into
# caches outside the clone (the script names the folders; -DZI516_WINDOWS_QT=… and
# -DZI516_WINDOWS_HIDAPI=… choose others). Only the program needs Qt, only the hidapi
# backend needs hidapi.
set(ZI516_WINDOWS_QT "" CACHE PATH "Qt for Windows (empty: scripts/windows-deps.sh's cache)")
set(ZI516_WINDOWS_HIDAPI "" CACHE PATH "hidapi for Windows (empty: scripts/windows-deps.sh's cache)")
# zi516_windows_dependency(VAR WHAT NEEDED_BY): sets VAR_DIR to the folder of WHAT (qt or
# hidapi), asked of the script at every configure so that a new recipe's cache is used.
function(zi516_windows_dependency var what needed_by)
  set(dir "${${var}}")
  if(NOT dir)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh --prefix ${what}
                    OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(NOT EXISTS ${dir}/.complete)
    message(FATAL_ERROR "${what} for Windows is not built (${dir}): run scripts/windows-deps.sh "
                        "first, or configure with -D${needed_by}=OFF")
  endif()
  message(STATUS "${what} for Windows: ${dir}")
  set(${var}_DIR ${dir} PARENT_SCOPE)
endfunction()

if(ZI516_HID)
  zi516_windows_dependency(ZI516_WINDOWS_HIDAPI hidapi ZI516_HID)
  add_library(zi516_hidapi STATIC IMPORTED)
  set_target_properties(zi516_hidapi PROPERTIES
    IMPORTED_LOCATION ${ZI516_WINDOWS_HIDAPI_DIR}/lib/libhidapi.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZI516_WINDOWS_HIDAPI_DIR}/include
    INTERFACE_LINK_LIBRARIES setupapi)  # our patch's fallback listing
endif()

if(ZI516_BUILD_APP)
  zi516_windows_dependency(ZI516_WINDOWS_QT qt ZI516_BUILD_APP)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZI516_WINDOWS_QT_DIR})
  list(APPEND CMAKE_PREFIX_PATH ${ZI516_WINDOWS_QT_DIR})
  # Qt's build tools (moc, rcc, uic) are the host's: Debian's Qt of the same version.
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  # Qt's DLLs use the mingw runtime's DLLs (the project's own code links it statically):
  # the test programs under Wine find them all through WINEPATH.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND ZI516_MINGW_RUNTIME_DLLS ${path})
  endforeach()
  list(APPEND ZI516_MINGW_RUNTIME_DLLS /usr/${ZI516_MINGW_TRIPLE}/lib/libwinpthread-1.dll)
  set(ZI516_WINDOWS_RUNTIME_DIRS ${ZI516_WINDOWS_QT_DIR}/bin)
  foreach(dll IN LISTS ZI516_MINGW_RUNTIME_DLLS)
    get_filename_component(dir ${dll} DIRECTORY)
    list(APPEND ZI516_WINDOWS_RUNTIME_DIRS ${dir})
  endforeach()
  list(REMOVE_DUPLICATES ZI516_WINDOWS_RUNTIME_DIRS)
endif()

# Every test runs the .exe files through wine64 in a Wine prefix of this build folder:
# no display, no debug chatter, and no offer to fetch Wine's Mono or Gecko.
find_program(ZI516_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZI516_WINE64)
  set(ZI516_WINEPATH "")
  foreach(dir IN LISTS ZI516_WINDOWS_RUNTIME_DIRS)
    string(REPLACE "/" "\\" dir "Z:${dir}")
    string(APPEND ZI516_WINEPATH "${dir};")
  endforeach()
  foreach(runner wine-run wine-run-x)
    if(runner STREQUAL "wine-run")
      set(prefix ${CMAKE_BINARY_DIR}/wine-prefix)
      set(display 0)
    else()
      set(prefix ${CMAKE_BINARY_DIR}/wine-prefix-x)
      set(display 1)
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/${runner} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(ZI516_WINE_RUN_X ${CMAKE_BINARY_DIR}/wine-run-x)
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
