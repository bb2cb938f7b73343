# Installs Grivane like a desktop program and packs it as a .deb: both executables, the desktop
# entry, the icons in the hicolor theme, both man pages, grivane-convert's completion scripts,
# the copyright file and the changelog, and the CMake package of grivane-convert.
include(GNUInstallDirs)
# The package's documents go to /usr/share/doc/grivane, as Debian's policy names it.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/grivane)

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
# Man pages and the changelog are installed compressed, as Debian's policy asks; -n keeps the
# time stamp out, so the same sources give the same bytes.
set(compressed_docs)
foreach(doc docs/grivane.1 docs/grivane-convert.1 data/package/changelog)
    get_filename_component(name ${doc} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/docs/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
        COMMAND gzip -9n < ${CMAKE_SOURCE_DIR}/${doc} > ${compressed}
        DEPENDS ${CMAKE_SOURCE_DIR}/${doc} VERBATIM)
    list(APPEND compressed_docs ${compressed})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/docs/grivane.1.gz ${CMAKE_BINARY_DIR}/docs/grivane-convert.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/docs/changelog.gz data/package/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# grivane-convert's completion scripts (src/cli), where bash-completion and zsh look for them.
install(FILES ${CMAKE_BINARY_DIR}/completion/grivane-convert
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_BINARY_DIR}/completion/_grivane-convert
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The CMake package: find_package(Grivane) gives Grivane::grivane-convert and
# grivane_add_sprites(), from the library folder's cmake/Grivane, in Debian's multiarch form
# (lib/x86_64-linux-gnu) as the decoder modules' folder, which find_package searches.
include(CMakePackageConfigHelpers)
set(GRIVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND GRIVANE_CMAKE_DIR STREQUAL "lib")
    set(GRIVANE_CMAKE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(GRIVANE_CMAKE_DIR ${GRIVANE_CMAKE_DIR}/cmake/Grivane)
configure_package_config_file(cmake/package/GrivaneConfig.cmake.in
    ${CMAKE_BINARY_DIR}/package/GrivaneConfig.cmake
    INSTALL_DESTINATION ${GRIVANE_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/GrivaneConfigVersion.cmake
    COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/GrivaneConfig.cmake
              ${CMAKE_BINARY_DIR}/package/GrivaneConfigVersion.cmake
        DESTINATION ${GRIVANE_CMAKE_DIR})

set(CPACK_GENERATOR DEB)
# The page (web/), built by scripts/build-web with clang for wasm32-wasi, npm and esbuild; not
# part of the default build, so that a build needs none of them. scripts/package builds it.
add_custom_target(grivane_web
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-web ${CMAKE_BINARY_DIR}/web
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} USES_TERMINAL)
install(FILES ${CMAKE_BINARY_DIR}/web/index.html ${CMAKE_BINARY_DIR}/web/grivane.js
              ${CMAKE_BINARY_DIR}/web/grivane.wasm ${CMAKE_BINARY_DIR}/web/grivane.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grivane/web OPTIONAL)

set(CPACK_PACKAGE_NAME grivane)
set(CPACK_PACKAGE_VENDOR "the Grivane developers")
set(CPACK_PACKAGE_CONTACT "the Grivane developers <grivane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Grey-scale sprite converter for Genlib and Graphlib")
set(CPACK_PACKAGE_DESCRIPTION [=[
Grivane turns a small picture drawn in four grey levels (at most 240 x 128
pixels, from any paint program) into the grey-scale bit-plane sprite data
that the Genlib and Graphlib sprite libraries expect: a binary sprite file,
assembler source or a C initialiser.

The windows map four colours of the picture to White, Light Gray, Dark Gray
and Black, choose the library, a transparency mask and the output form, and
show the text to copy or save. grivane-convert runs the same conversion from
a command line, for Makefiles and asset pipelines.]=])
set(CPACK_DEBIAN_PACKAGE_SUGGESTS qt6-image-formats-plugins)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
