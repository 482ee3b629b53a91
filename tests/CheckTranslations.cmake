# Runs lupdate over the sources into a copy of the English translation, as `update_translations` does,
# and fails when that changes the file (a text added, changed or removed without the .ts following) or
# when any message is unfinished or empty.
set(ts ${SOURCE_DIR}/translations/lunovex_en.ts)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${ts} ${WORK}/lunovex_en.ts)
execute_process(COMMAND ${LUPDATE} ${SOURCE_DIR}/src -no-obsolete -locations none -ts ${WORK}/lunovex_en.ts
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
    message(FATAL_ERROR "lupdate failed: ${err}")
endif()
string(REGEX MATCHALL "[^\n]*(warning|Warning|Cannot|cannot)[^\n]*" warnings "${out}${err}")
if(warnings)
    message(FATAL_ERROR "lupdate warns:\n${warnings}")
endif()
file(READ ${ts} before)
file(READ ${WORK}/lunovex_en.ts after)
string(REGEX MATCHALL "<source>[^<]*</source>\n[ ]*<translation type=\"unfinished\">" unfinished "${after}")
string(REGEX MATCHALL "<source>[^<]*</source>\n[ ]*<translation></translation>" empty "${after}")
# A count's forms (one item, two items) are each filled in.
string(REGEX MATCHALL "<source>[^<]*</source>\n[ ]*<translation>[^<]*(<numerusform>[^<]*</numerusform>[^<]*)*<numerusform></numerusform>" emptyForm "${after}")
list(APPEND empty ${emptyForm})
if(unfinished OR empty)
    message(FATAL_ERROR "messages without a translation:\n${unfinished}\n${empty}")
endif()
if(NOT before STREQUAL after)
    message(FATAL_ERROR "translations/lunovex_en.ts is not up to date with the sources: build the "
                        "update_translations target and translate what it adds")
endif()
message(STATUS "every message translated")
