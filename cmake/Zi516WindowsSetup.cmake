# The Windows program's icon and version resources, and its installer (NSIS: Debian's
# nsis, makensis): zi516-setup-<version>-x64.exe in the build folder.
enable_language(RC)
set(ZI516_ICO ${CMAKE_BINARY_DIR}/zi516.ico)
add_custom_command(OUTPUT ${ZI516_ICO}
  COMMAND $<TARGET_FILE:zi516-icons> --ico ${ZI516_ICO} 16 24 32 48 64 128 256
  DEPENDS zi516-icons
  COMMENT "Drawing the program's icon for Windows" VERBATIM)
add_custom_target(zi516_windows_icon DEPENDS ${ZI516_ICO})

# zi516_windows_resources(TARGET DESCRIPTION): the icon and the version in TARGET's .exe.
function(zi516_windows_resources target description)
  set(RC_NAME ${target})
  set(RC_FILE ${target}.exe)
  set(RC_ICON ${ZI516_ICO})
  set(RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/version.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ZI516_ICO})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} zi516_windows_icon)
endfunction()
zi516_windows_resources(zi516 "ZI-516 manager")
zi516_windows_resources(zi516-cli "ZI-516 command line")

find_program(ZI516_MAKENSIS makensis)
if(NOT ZI516_MAKENSIS)
  message(WARNING "makensis not found (Debian package nsis): no installer")
  return()
endif()
set(ZI516_SETUP ${CMAKE_BINARY_DIR}/zi516-setup-${PROJECT_VERSION}-x64.exe)
add_custom_command(OUTPUT ${ZI516_SETUP}
  COMMAND ${ZI516_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DOUTFILE=${ZI516_SETUP}
          -DAPPDIR=$<TARGET_FILE_DIR:zi516> -DCLI=$<TARGET_FILE:zi516-cli> -DICON=${ZI516_ICO}
          -DMAKER=${ZI516_MAKER_NAME}
          ${PROJECT_SOURCE_DIR}/resources/windows/installer.nsi
  DEPENDS zi516 zi516-cli zi516_windows_runtime ${ZI516_ICO} ${PROJECT_SOURCE_DIR}/resources/windows/installer.nsi
  COMMENT "Making the installer zi516-setup-${PROJECT_VERSION}-x64.exe" VERBATIM)
add_custom_target(zi516_setup ALL DEPENDS ${ZI516_SETUP})
