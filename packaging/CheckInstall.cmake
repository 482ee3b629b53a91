# Installs the build into a folder of its own and checks what a desktop needs there: the program the
# desktop entry starts, the entry, the icon the entry names in every size, the metainfo, the manual
# page and the documents Debian asks of a package.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()

set(expected
    bin/lunovex
    libexec/lunovex/lunovex-pdf-helper
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/lunovex.svg
    share/lunovex/translations/lunovex_en.qm
    share/doc/lunovex/README.md
    share/doc/lunovex/docs/start-window.png
    share/doc/lunovex/copyright
    share/doc/lunovex/changelog.gz
    share/man/man1/lunovex.1.gz)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/lunovex.png)
endforeach()
foreach(path IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop exec REGEX "^Exec=")
file(STRINGS ${PREFIX}/share/applications/${APP_ID}.desktop icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=lunovex" OR NOT icon STREQUAL "Icon=lunovex")
    message(FATAL_ERROR "the desktop entry starts ${exec} with ${icon}")
endif()
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${APP_ID}.desktop RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "the installed desktop entry is not valid")
    endif()
endif()
message(STATUS "install layout: ${PREFIX}")
