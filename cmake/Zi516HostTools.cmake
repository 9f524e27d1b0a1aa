# The build-time drawing tools (tools/art) of a cross build run on the build machine: they
# are built for it with its own compiler and Qt (Debian's, the same version), so the about
# picture, the caption bitmaps and the icon are drawn exactly as in the Linux build.
include(ExternalProject)
set(zi516_host_tools ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(zi516_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/art
  BINARY_DIR ${zi516_host_tools}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=c++
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zi516-art zi516-icons
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${zi516_host_tools}/zi516-art ${zi516_host_tools}/zi516-icons
  INSTALL_COMMAND "")
foreach(tool zi516-art zi516-icons)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${zi516_host_tools}/${tool})
  add_dependencies(${tool} zi516_host_tools)
endforeach()
