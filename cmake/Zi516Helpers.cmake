# zi516_core_module(NAME [DEPS other modules...] [LIBS external libs...] [EXCLUDE files...])
# Builds src/core/NAME (all .cpp below it but the EXCLUDE paths, relative to the folder) as
# the static library zi516core_NAME.
# Each folder is its own library so a test of one subsystem compiles and links only
# what that subsystem may depend on.
function(zi516_core_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  foreach(ex IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${ex})
  endforeach()
  set(target zi516core_${name})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set(kind PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    set(kind INTERFACE)
  endif()
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(${target} ${kind} zi516core_${dep})
  endforeach()
  if(M_LIBS)
    target_link_libraries(${target} ${kind} ${M_LIBS})
  endif()
endfunction()

# zi516_gtest(NAME SOURCES... LIBS ... [LABELS ...]): one GoogleTest executable registered
# with CTest, each of its cases carrying the labels (the sanitizer runs choose by label).
function(zi516_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ZI516_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator each process start is dear: one test per executable, whose own
    # output names the failing cases.
    add_test(NAME ${name} COMMAND ${name})
  elseif(T_LABELS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
