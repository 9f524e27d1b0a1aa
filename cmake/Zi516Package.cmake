# What `cmake --install` puts beside the programs on Linux, and the Debian package
# (`cpack -G DEB` in the build folder). The programs install themselves (src/app, src/cli);
# tools, tests and benchmarks are not installed.
include(GNUInstallDirs)

set(ZI516_PACKAGE_MAINTAINER "ZI-516 manager maintainers <support@example.com>" CACHE STRING
    "Debian package: the maintainer, \"Name <address>\"")

set(linux_dir ${PROJECT_SOURCE_DIR}/resources/linux)
# udev reads rules from lib/udev/rules.d under /usr and under /usr/local as well as /etc.
install(FILES ${linux_dir}/70-zi516.rules DESTINATION lib/udev/rules.d)
install(FILES ${linux_dir}/zi516.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The package's copyright notice and changelog. SOURCE_DATE_EPOCH fixes their dates.
set(doc_dir ${PROJECT_BINARY_DIR}/package-doc)
string(TIMESTAMP ZI516_COPYRIGHT_YEAR "%Y" UTC)
string(TIMESTAMP ZI516_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${linux_dir}/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${linux_dir}/changelog.in ${doc_dir}/changelog @ONLY)

# The manual pages and the changelog go compressed as Debian wants them (gzip -9n: no name
# or time stamp in the header).
find_program(GZIP gzip REQUIRED)
set(gzipped)
foreach(file ${linux_dir}/zi516.1 ${linux_dir}/zi516-cli.1 ${doc_dir}/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${doc_dir}/${name}.gz
    COMMAND ${GZIP} -9nc ${file} > ${doc_dir}/${name}.gz
    DEPENDS ${file}
    COMMENT "Compressing ${name}")
  list(APPEND gzipped ${doc_dir}/${name}.gz)
endforeach()
add_custom_target(zi516_package_doc ALL DEPENDS ${gzipped})
install(FILES ${doc_dir}/zi516.1.gz ${doc_dir}/zi516-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zi516)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zi516)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manager for the ZI-516 infrared remote-control tester")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The ZI-516 is a hand-held tester for infrared remote controls, attached by USB.\n"
    "zi516 lists every code it captures as it happens (format, carrier, amplitude,\n"
    "full code), sends test files to it and saves the ones it sends back, keeps its\n"
    "firmware current and shows its identity. zi516-cli does the same from a\n"
    "terminal, for scripts and production lines. A udev rule gives the instrument\n"
    "to the user at the seat and to the group plugdev.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZI516_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZI516_LINK_WEB})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's designed face has the metrics of AR PL UMing; the information window's log
# in WenQuanYi Micro Hei; Qt's own texts in Chinese; on a desktop, file dialogs through its
# portal (Qt's portal theme).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-arphic-uming, fonts-wqy-microhei, qt6-translations-l10n, qt6-xdgdesktopportal-platformtheme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${linux_dir}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# zi516 gets its firmware package packed on again after the strip (src/app).
set(CPACK_STRIP_FILES ON)
include(CPack)
