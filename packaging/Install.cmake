# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes of it:
# the program as `lunovex`, its desktop entry, its icon in the hicolor sizes, its AppStream
# metainfo, and the README with the screenshots it shows.
include(GNUInstallDirs)
# The documents go where Debian keeps a package's: <prefix>/share/doc/<package>.
set(LUNOVEX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lunovex)

set(LUNOVEX_APP_ID org.example.lunovex.Lunovex)
set(LUNOVEX_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(PROGRAMS $<TARGET_FILE:Lunovex> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME lunovex)
# The PDF helper process, which the program finds at ../libexec/lunovex/ from its own folder.
install(PROGRAMS $<TARGET_FILE:lunovex-pdf-helper> DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/lunovex)
install(FILES ${LUNOVEX_PACKAGING_DIR}/${LUNOVEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LUNOVEX_PACKAGING_DIR}/${LUNOVEX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/lunovex.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lunovex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The English translation, which the program prefers to the copy built into it.
install(FILES ${LUNOVEX_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/lunovex/translations)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${LUNOVEX_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${LUNOVEX_DOC_DIR}/docs FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lunovex)
set(CPACK_PACKAGE_VENDOR Lunovex)
set(CPACK_PACKAGE_CONTACT "Lunovex <support@lunovex.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://lunovex.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Download the full texts you may read from the Marlow & Vance journal platform")
set(CPACK_PACKAGE_DESCRIPTION
    "Search the Marlow & Vance journal platform in an embedded browser; Lunovex takes the result entries\n\
you may read in full, works out each article's PDF address and downloads the PDFs into the folders\n\
you choose: queued, paced, named after the titles, checked by content, retried and logged in again\n\
when the session lapses. The interface is in Chinese, or in English for those who ask.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The libraries the program links are found by dpkg-shlibdeps; what it loads at run time is named:
# Chromium's helper process, the window-system plugins, Qt's SQLite driver (the library of fetched
# articles), a font that has the Chinese characters, and Qt's own Chinese translations (its dialogs,
# standard buttons and the browser's menus in Chinese).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6-bin, qt6-qpa-plugins, libqt6sql6-sqlite, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
