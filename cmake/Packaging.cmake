# Installation of the viewer (program, desktop entry with its MIME association, icon) and the
# Debian package built by CPack: `cpack -G DEB` in the build folder.
include(GNUInstallDirs)

install(TARGETS telvaro-ebelge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window program the launcher becomes; nobody starts it by name.
install(TARGETS telvaro-ebelge-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/telvaro-ebelge)
set(ebelge_data "${CMAKE_SOURCE_DIR}/src/lib/platform/gtk/data")
install(FILES "${ebelge_data}/telvaro-ebelge.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${ebelge_data}/telvaro-ebelge.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "telvaro-ebelge")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Telvaro")
set(CPACK_PACKAGE_CONTACT "Telvaro <destek@telvaro.com.tr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for Turkish e-documents in UBL-TR 2.1 (e-Fatura, e-Arşiv, e-İrsaliye)")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xvfb: `telvaro-ebelge-cli pdf` starts a private X server for its web engine where there is no display.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme, xvfb")
# Refresh the desktop and icon caches so "Open with" offers the viewer at once.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/cmake/deb/postinst;${CMAKE_SOURCE_DIR}/cmake/deb/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
