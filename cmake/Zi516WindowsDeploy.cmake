# The runtime of the Windows program, laid beside zi516.exe as a deployment carries it:
# Qt's DLLs, the Windows platform plugin and the style plugin, the mingw runtime DLLs that
# Qt's DLLs use, and Qt's Chinese translations (platform independent: Debian's
# qt6-translations-l10n). The program's own code links the mingw runtime statically.
set(runtime_dir $<TARGET_FILE_DIR:zi516>)
set(runtime_dlls ${ZI516_MINGW_RUNTIME_DLLS})
foreach(module Core Gui Widgets Network)
  list(APPEND runtime_dlls ${ZI516_WINDOWS_QT_DIR}/bin/Qt6${module}.dll)
endforeach()
find_path(ZI516_QT_TRANSLATIONS qtbase_zh_CN.qm PATHS /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZI516_QT_TRANSLATIONS)
  message(FATAL_ERROR "Qt's Chinese translations not found (Debian package qt6-translations-l10n)")
endif()
set(commands)
foreach(dll IN LISTS runtime_dlls)
  get_filename_component(name ${dll} NAME)
  list(APPEND commands COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${runtime_dir}/${name} ${dll})
endforeach()
add_custom_target(zi516_windows_runtime ALL
  ${commands}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${runtime_dir}/platforms ${runtime_dir}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZI516_WINDOWS_QT_DIR}/plugins/platforms/qwindows.dll ${runtime_dir}/platforms/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZI516_WINDOWS_QT_DIR}/plugins/styles/qwindowsvistastyle.dll ${runtime_dir}/styles/
  COMMENT "The Qt DLLs, plugins and mingw runtime beside zi516.exe" VERBATIM)
add_dependencies(zi516 zi516_windows_runtime)

# Qt's Chinese catalogue in "translations" beside `target`'s .exe, where the program looks
# first (the test programs that load it need it too).
function(zi516_deploy_qt_translations target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZI516_QT_TRANSLATIONS}/qt_zh_CN.qm
            ${ZI516_QT_TRANSLATIONS}/qtbase_zh_CN.qm $<TARGET_FILE_DIR:${target}>/translations/
    VERBATIM)
endfunction()
zi516_deploy_qt_translations(zi516)
