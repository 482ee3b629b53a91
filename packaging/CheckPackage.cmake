# Makes the Debian package of the build as the package command does (`cpack -G DEB`), and checks it
# with Debian's own checker: lintian may find nothing in it nor in its debug package, no error, no
# warning, no information. Every program in the package is stripped, and its debug symbols are in
# the debug package under its build ID, however many programs the package holds.
#   cmake -DCPACK=… -DBUILD_DIR=… -DWORK=… -P CheckPackage.cmake
find_program(LINTIAN lintian)
find_program(READELF readelf REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
if(NOT LINTIAN)
    message(FATAL_ERROR "lintian is not installed (the test command installs it: ./scripts/test.sh)")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
    message(FATAL_ERROR "cpack failed:\n${said}")
endif()
file(GLOB package ${WORK}/lunovex_*.deb)
file(GLOB debug_package ${WORK}/lunovex-dbgsym_*.deb)
list(LENGTH package packages)
list(LENGTH debug_package debug_packages)
if(NOT packages EQUAL 1 OR NOT debug_packages EQUAL 1)
    message(FATAL_ERROR "cpack made ${package} and ${debug_package}, not one package and its debug package")
endif()

execute_process(COMMAND ${LINTIAN} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
# Every tag shown, the pedantic ones too; errors, warnings and information fail the check.
execute_process(COMMAND ${LINTIAN} --display-info --pedantic --tag-display-limit 0 ${package} ${debug_package}
                OUTPUT_VARIABLE found ERROR_VARIABLE lintian_said RESULT_VARIABLE failed)
message(STATUS "${version} on ${package} and ${debug_package}:\n${found}")
if(found MATCHES "(^|\n)[EWI]: ")
    message(FATAL_ERROR "lintian found the tags above in the package")
elseif(failed)
    message(FATAL_ERROR "lintian failed: ${lintian_said}")
endif()

# Every ELF file of the package, stripped, with its debug symbols in the debug package.
foreach(deb IN ITEMS package debug_package)
    execute_process(COMMAND ${DPKG_DEB} -x ${${deb}} ${WORK}/${deb} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb -x ${${deb}} failed")
    endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/ElfFiles.cmake)
lunovex_elf_files(programs ${WORK}/package)
foreach(path IN LISTS programs)
    file(RELATIVE_PATH shown ${WORK}/package ${path})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${READELF} --notes --section-headers ${path}
                    OUTPUT_VARIABLE headers)
    if(headers MATCHES "\\.symtab|\\.debug_info|\\.comment")
        message(FATAL_ERROR "${shown} is not stripped")
    endif()
    if(NOT headers MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${shown} has no build ID")
    endif()
    set(debug_file ${WORK}/debug_package/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${READELF} --section-headers ${debug_file}
                    OUTPUT_VARIABLE debug_headers RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT debug_headers MATCHES "\\.debug_info")
        message(FATAL_ERROR "the debug package has no debug symbols for ${shown}")
    endif()
    message(STATUS "${shown}: stripped, its debug symbols in the debug package")
endforeach()
if(NOT programs)
    message(FATAL_ERROR "no program in the package")
endif()
