# The build-time drawing tools (tools/art) of a cross build run on the build machine: they
# are built for it with its own compiler and Qt (Debian's, the same version), so the about
# picture and the caption bitmaps are drawn exactly as in the Linux build.
include(ExternalProject)
set(zi516_host_tools ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(zi516_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/art
  BINARY_DIR ${zi516_host_tools}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=c++
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zi516-art
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${zi516_host_tools}/zi516-art
  INSTALL_COMMAND "")
add_executable(zi516-art IMPORTED GLOBAL)
set_target_properties(zi516-art PROPERTIES IMPORTED_LOCATION ${zi516_host_tools}/zi516-art)
add_dependencies(zi516-art zi516_host_tools)
