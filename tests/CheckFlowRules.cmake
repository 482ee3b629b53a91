# The rules of the flow library (docs/ARCHITECTURE.md, "Events, waits and flows") that a compiler does
# not check, read from the sources:
#  - no lambda that captures by value is written inside a co_await expression: GCC 12 destroys such a
#    lambda twice, so a captured text or shared pointer is freed twice. Name the lambda before the
#    co_await. (Capturing by reference, or `this`, is harmless there.)
#  - no coroutine (a function returning Task<…>) takes a reference: the frame outlives the call, and
#    what the reference named may be gone by the next step. Take copies.
# SOURCE_DIR is the project; FILES may name other files to read instead (the rule's own test).
if(NOT FILES)
    file(GLOB_RECURSE FILES ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
endif()
set(offences "")
foreach(path ${FILES})
    file(READ ${path} text)
    # One co_await expression: from co_await to the first ";" after it.
    string(REGEX MATCHALL "co_await[^;]*;" awaits "${text}")
    foreach(await IN LISTS awaits)
        string(REGEX MATCHALL "\\[[^][\"]*\\][ \t\r\n]*(\\(|\\{|mutable)" lambdas "${await}")
        foreach(lambda IN LISTS lambdas)
            string(REGEX REPLACE "^\\[([^]]*)\\].*" "\\1" captures "${lambda}")
            string(REPLACE "," ";" captures "${captures}")
            foreach(capture IN LISTS captures)
                string(STRIP "${capture}" capture)
                if(capture STREQUAL "" OR capture STREQUAL "this" OR capture MATCHES "^&")
                    continue()
                endif()
                string(REGEX REPLACE "[\r\n]+" " " shown "${await}")
                string(APPEND offences "  ${path}: a lambda capturing `${capture}` by value inside: ${shown}\n")
            endforeach()
        endforeach()
    endforeach()
    # A coroutine's parameters, as declared on one line.
    file(STRINGS ${path} lines REGEX "Task<.*>[ \t]+[^ \t(]+\\([^)]*&")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(//|\\*)")
            continue()
        endif()
        string(REGEX REPLACE ".*Task<.*>[ \t]+[^ \t(]+\\(([^)]*)\\).*" "\\1" parameters "${line}")
        if(parameters MATCHES "&")
            string(STRIP "${line}" shown)
            string(APPEND offences "  ${path}: a coroutine taking a reference: ${shown}\n")
        endif()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "against the flow library's rules:\n${offences}")
endif()
message(STATUS "the flows keep the flow library's rules")
