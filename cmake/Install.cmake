# cmake --install: the program, the command-line tool, the simulated instrument with a demo
# scenario and its launcher, the help pages, the desktop entry, the icon, the MIME type of project
# files, the udev rule of the instrument, the manual pages and the bash completion of the tool.
# cpack -G DEB (scripts/package) makes a Debian package of the same files.

set(ZARNEX_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Folder of the udev rule, relative to the install prefix (udev reads /usr/lib and /usr/local/lib)")
set(ZARNEX_PKG_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

install(TARGETS zarnex zarnex_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZARNEX_HELP_PAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zarnex/help)

# The demo: the simulated instrument in a folder of its own (it is no library for other programs)
# and a launcher that points the program at it.
if(TARGET zarnexsim)
  install(TARGETS zarnexsim LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zarnex)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/demo/demo-scenario.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/zarnex/demo)
  file(RELATIVE_PATH ZARNEX_SIM_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/zarnex/libzarnexsim.so)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/demo/zarnex-demo.in ${CMAKE_BINARY_DIR}/packaging/zarnex-demo @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/zarnex-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Desktop integration.
set(ZARNEX_DESKTOP_EXEC zarnex)
configure_file(${ZARNEX_PKG_DIR}/zarnex.desktop.in ${CMAKE_BINARY_DIR}/packaging/zarnex.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zarnex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZARNEX_PKG_DIR}/zarnex.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${ZARNEX_PKG_DIR}/zarnex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 48 64 128 256)
  install(FILES ${ZARNEX_PKG_DIR}/zarnex-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME zarnex.png)
endforeach()
install(FILES ${ZARNEX_PKG_DIR}/60-zarnex.rules DESTINATION ${ZARNEX_UDEV_RULES_DIR})

# The manual pages, compressed as Debian keeps them (without a time stamp, so that builds match),
# and the bash completion of zarnex-cli.
set(ZARNEX_MAN_PAGES zarnex.1 zarnex-cli.1)
set(ZARNEX_MAN_GZ)
foreach(page ${ZARNEX_MAN_PAGES})
  set(gz ${CMAKE_BINARY_DIR}/packaging/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man
    COMMAND gzip -9 -n -c ${ZARNEX_PKG_DIR}/${page} > ${gz}
    DEPENDS ${ZARNEX_PKG_DIR}/${page}
    VERBATIM)
  list(APPEND ZARNEX_MAN_GZ ${gz})
endforeach()
add_custom_target(zarnex_man_pages ALL DEPENDS ${ZARNEX_MAN_GZ})
install(FILES ${ZARNEX_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZARNEX_PKG_DIR}/zarnex-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zarnex-cli)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZARNEX")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion program of the ZARNEX cover meter")
set(CPACK_PACKAGE_DESCRIPTION
  "Reads the archive of the ZARNEX cover meter over USB into project files, shows, sorts,\n comments and reports the results, shows the instrument's screen and sets its clock.\n Includes the command-line tool zarnex-cli and a simulated instrument for a demo (zarnex-demo).")
set(CPACK_PACKAGE_CONTACT "ZARNEX desktop developers <zarnex-desktop@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries linked come from dpkg-shlibdeps; the USB library is loaded at run time, the
# platform plugins and the fonts are no link dependencies either.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libusb-0.1-4, qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, udev, xdg-utils")
configure_file(${ZARNEX_PKG_DIR}/postinst ${CMAKE_BINARY_DIR}/packaging/debian/postinst COPYONLY)
configure_file(${ZARNEX_PKG_DIR}/postrm ${CMAKE_BINARY_DIR}/packaging/debian/postrm COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/debian/postinst ${CMAKE_BINARY_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
