# Run by cpack once the package's files are laid out, before the package is made
# (CPACK_PRE_BUILD_SCRIPTS). Every ELF file among them, whatever installed it (the program, a helper
# process under libexec), is stripped as Debian's dh_strip strips one, its debug symbols kept in a
# file named after its build ID; those files become the debug package <name>-dbgsym, made beside the
# package as Debian makes its automatic debug packages, which gdb and debuginfod find by build ID.
cmake_minimum_required(VERSION 3.25)

find_program(OBJCOPY objcopy REQUIRED)
find_program(READELF readelf REQUIRED)
find_program(DPKG dpkg REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)

set(staging ${CPACK_TEMPORARY_DIRECTORY})
set(name ${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION})
set(debug_root ${CPACK_TOPLEVEL_DIRECTORY}/${name}-dbgsym)
file(REMOVE_RECURSE ${debug_root})

include(${CMAKE_CURRENT_LIST_DIR}/ElfFiles.cmake)
lunovex_elf_files(programs ${staging})
set(build_ids "")
set(debug_files "")
foreach(path IN LISTS programs)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${READELF} --notes ${path}
                    OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
    if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "no build ID in ${path}: it cannot be matched with its debug symbols")
    endif()
    list(APPEND build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
    set(debug_file usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    list(APPEND debug_files ${debug_file})
    get_filename_component(debug_folder ${debug_root}/${debug_file} DIRECTORY)
    file(MAKE_DIRECTORY ${debug_folder})
    foreach(step IN ITEMS "--only-keep-debug;--compress-debug-sections;${path};${debug_root}/${debug_file}"
                          "--strip-unneeded;--remove-section=.comment;--remove-section=.note;${path}")
        execute_process(COMMAND ${OBJCOPY} ${step} RESULT_VARIABLE failed ERROR_VARIABLE said)
        if(failed)
            message(FATAL_ERROR "objcopy ${step}: ${said}")
        endif()
    endforeach()
    file(CHMOD ${debug_root}/${debug_file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(RELATIVE_PATH shown ${staging} ${path})
    message(STATUS "stripped ${shown}, its debug symbols in ${name}-dbgsym")
endforeach()
if(NOT build_ids)
    return()
endif()

# The debug package: its control file as Debian's tools write one for an automatic debug package.
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
set(size 0)
set(md5sums "")
foreach(debug_file IN LISTS debug_files)
    file(SIZE ${debug_root}/${debug_file} bytes)
    math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    file(MD5 ${debug_root}/${debug_file} sum)
    string(APPEND md5sums "${sum}  ${debug_file}\n")
endforeach()
list(JOIN build_ids " " ids)
# Its documents are the package's, as dh_strip has it: the folder is a link to the package's own.
file(MAKE_DIRECTORY ${debug_root}/usr/share/doc ${debug_root}/DEBIAN)
file(CREATE_LINK ${name} ${debug_root}/usr/share/doc/${name}-dbgsym SYMBOLIC)
file(WRITE ${debug_root}/DEBIAN/control
"Package: ${name}-dbgsym
Source: ${name}
Version: ${version}
Auto-Built-Package: debug-symbols
Architecture: ${architecture}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Installed-Size: ${size}
Depends: ${name} (= ${version})
Section: debug
Priority: optional
Description: debug symbols for ${name}
Build-Ids: ${ids}
")
file(WRITE ${debug_root}/DEBIAN/md5sums "${md5sums}")
# Folders as dpkg wants them whatever the umask: 0755.
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${debug_root}/*)
foreach(folder IN LISTS folders ITEMS ${debug_root})
    if(IS_DIRECTORY ${folder})
        file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
file(CHMOD ${debug_root}/DEBIAN/control ${debug_root}/DEBIAN/md5sums
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(debug_package ${CPACK_PACKAGE_DIRECTORY}/${name}-dbgsym_${version}_${architecture}.deb)
execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${debug_root} ${debug_package}
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
if(failed)
    message(FATAL_ERROR "dpkg-deb: ${said}")
endif()
message(STATUS "debug package: ${debug_package}")
