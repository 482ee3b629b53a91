# No wait in the program serves events (docs/ARCHITECTURE.md, "Events, waits and flows"): a nested event
# loop, a pass of the queue served from inside a handler, a blocking call that serves the GUI meanwhile,
# or a menu run in a loop of its own. A modal dialog's own exec() is the one exception, and is not
# looked for here. A blocking wait (Qt's waitFor…) serves no events but holds the thread: it is let be
# only on a line that says it runs before any window exists (a second start handing over) or after
# every window has gone (the application object's own end). A call over
# D-Bus waits for its answer unless it is asynchronous: in a file that speaks D-Bus, a call that blocks
# (call(), a QDBusReply, a QDBusInterface, which asks the peer to describe itself as it is made) is one.
set(patterns
    "processEvents"
    "QEventLoop"
    "BlockWithGui"
    "waitForFinished|waitForReadyRead|waitForBytesWritten|waitForConnected|waitForStarted|waitForEncrypted"
    "menu[^ ]*->exec\\(|[Mm]enu\\.exec\\(")
set(dbus_patterns
    "(\\.|->)call\\("
    "QDBusReply"
    "QDBusInterface"
    "QDBus::Block")
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(offences "")
foreach(path ${files})
    file(STRINGS ${path} lines)
    set(file_patterns ${patterns})
    if(lines MATCHES "#include <QDBus")
        list(APPEND file_patterns ${dbus_patterns})
    endif()
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        foreach(pattern ${file_patterns})
            if(line MATCHES "${pattern}" AND NOT line MATCHES "before any window exists|after every window has gone")
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${path})
                string(APPEND offences "  ${shown}:${number}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "waits that serve events:\n${offences}")
endif()
message(STATUS "no wait serves events")
