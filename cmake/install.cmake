# Installs Grivane like a desktop program and packs it as a .deb: both executables, the desktop
# entry, the icons in the hicolor theme and the command line's man page.
include(GNUInstallDirs)

foreach(program grivane grivane-convert)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

install(FILES data/grivane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/grivane-16.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps
        RENAME grivane.png)
install(FILES data/icons/grivane-32.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME grivane.png)
install(FILES data/icons/grivane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Man pages are installed compressed, as Debian's policy asks.
set(man_page ${CMAKE_BINARY_DIR}/grivane-convert.1.gz)
add_custom_command(OUTPUT ${man_page}
    COMMAND gzip -9n < ${CMAKE_SOURCE_DIR}/docs/grivane-convert.1 > ${man_page}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/grivane-convert.1 VERBATIM)
add_custom_target(man_page ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grivane)
set(CPACK_PACKAGE_VENDOR "the Grivane developers")
set(CPACK_PACKAGE_CONTACT "the Grivane developers <grivane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Grey-scale sprite converter for Genlib and Graphlib")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
