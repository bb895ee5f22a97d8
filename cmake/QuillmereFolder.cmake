# Quillmere's program folder: the executable (target Quillmere, built into
# ${CMAKE_BINARY_DIR}/Quillmere), a Trackers folder with a few public Hotline trackers and
# an empty Bookmarks folder beside it, the way the program finds them at run time.
# `cmake --install` keeps that folder whole under <prefix>/lib/Quillmere, links
# <prefix>/bin/quillmere to the executable, and adds the desktop entry, the icon, the
# bookmark file type and what software centres show (the metainfo file). All of it belongs
# to the install component "quillmere", which makes the package of that name.
#
# Included by the top-level CMakeLists.txt after browser/, which defines the target.

include(GNUInstallDirs)

add_subdirectory(${PROJECT_SOURCE_DIR}/tools/writemessage ${PROJECT_BINARY_DIR}/tools/writemessage)

if(NOT TARGET Quillmere)
    return()
endif()

set(QUILLMERE_FOLDER "${CMAKE_BINARY_DIR}/Quillmere")

# Name and address of each tracker the program comes with: one tracker entry file each,
# named after the tracker, holding its "address".
set(QUILLMERE_TRACKERS
    "hltracker.com=hltracker.com"
    "tracked.agent79.org=tracked.agent79.org"
    "tracker.preterhuman.net=tracker.preterhuman.net"
)

set(folder_outputs)
set(tracker_entries)
foreach(tracker IN LISTS QUILLMERE_TRACKERS)
    string(FIND "${tracker}" "=" split)
    string(SUBSTRING "${tracker}" 0 ${split} name)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${tracker}" ${split} -1 address)
    set(entry "${QUILLMERE_FOLDER}/Trackers/${name}")
    add_custom_command(OUTPUT "${entry}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${QUILLMERE_FOLDER}/Trackers"
        COMMAND writemessage "${entry}" "string:address=${address}"
        DEPENDS writemessage
        COMMENT "Writing the tracker entry ${name}"
        VERBATIM)
    list(APPEND folder_outputs "${entry}")
    list(APPEND tracker_entries "${entry}")
endforeach()

# The icon at the theme's usual sizes: the 16 and 32 pixel pictures as drawn, the larger
# ones enlarged from the 32 pixel one, and the 32 pixel picture again as the 16 pixel icon of
# a screen scaled twice.
set(icon_dir "${CMAKE_BINARY_DIR}/quillmere-icons")
set(icon_sizes)
foreach(icon IN ITEMS "16x16:icon16.txt:1" "32x32:icon32.txt:1" "64x64:icon32.txt:2"
        "128x128:icon32.txt:4" "16x16@2:icon32.txt:1")
    string(REPLACE ":" ";" icon "${icon}")
    list(GET icon 0 size)
    list(GET icon 1 source)
    list(GET icon 2 scale)
    set(png "${icon_dir}/${size}/quillmere.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_dir}/${size}"
        COMMAND iconpng "${PROJECT_SOURCE_DIR}/resources/quillmere/${source}" "${png}" ${scale}
        DEPENDS iconpng "${PROJECT_SOURCE_DIR}/resources/quillmere/${source}"
        COMMENT "Rendering Quillmere's ${size} icon"
        VERBATIM)
    list(APPEND folder_outputs "${png}")
    list(APPEND icon_sizes ${size})
endforeach()

add_custom_target(quillmere_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUILLMERE_FOLDER}/Bookmarks"
    DEPENDS ${folder_outputs}
    COMMENT "Laying out Quillmere's program folder")
add_dependencies(Quillmere quillmere_folder)

# Installation: the program folder as the build lays it out, with the trackers the program
# comes with (not those added while trying the build) and the Bookmarks folder empty.
set(QUILLMERE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/Quillmere")
install(TARGETS Quillmere RUNTIME DESTINATION "${QUILLMERE_INSTALL_DIR}" COMPONENT quillmere)
install(FILES ${tracker_entries} DESTINATION "${QUILLMERE_INSTALL_DIR}/Trackers"
    COMPONENT quillmere)
install(DIRECTORY DESTINATION "${QUILLMERE_INSTALL_DIR}/Bookmarks" COMPONENT quillmere)
foreach(size IN LISTS icon_sizes)
    install(FILES "${icon_dir}/${size}/quillmere.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
        COMPONENT quillmere)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/resources/quillmere/quillmere-mime.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages" RENAME quillmere.xml COMPONENT quillmere)
install(FILES "${PROJECT_SOURCE_DIR}/resources/quillmere/quillmere.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" RENAME example.quenvale.quillmere.metainfo.xml
    COMPONENT quillmere)

# The link in bin and the desktop entry name the executable under the prefix given at
# install time, which may differ from the one the build was configured with.
set(install_code [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(executable "${CMAKE_INSTALL_PREFIX}/@LIBDIR@/Quillmere/Quillmere")
    file(MAKE_DIRECTORY "${root}/@BINDIR@")
    file(CREATE_LINK "../@LIBDIR@/Quillmere/Quillmere" "${root}/@BINDIR@/quillmere" SYMBOLIC)
    message(STATUS "Installing: ${root}/@BINDIR@/quillmere")
    file(READ "@TEMPLATE@" entry)
    string(REPLACE "\@EXECUTABLE\@" "${executable}" entry "${entry}")
    file(WRITE "${root}/@DATADIR@/applications/quillmere.desktop" "${entry}")
    message(STATUS "Installing: ${root}/@DATADIR@/applications/quillmere.desktop")
    # Installed straight into a system, the desktop learns of the new type and entry now;
    # a package (DESTDIR set) leaves that to its own installation scripts.
    if("$ENV{DESTDIR}" STREQUAL "")
        find_program(update_mime update-mime-database)
        find_program(update_desktop update-desktop-database)
        if(update_mime)
            execute_process(COMMAND "${update_mime}" "${root}/@DATADIR@/mime"
                OUTPUT_QUIET ERROR_QUIET)
        endif()
        if(update_desktop)
            execute_process(COMMAND "${update_desktop}" "${root}/@DATADIR@/applications"
                OUTPUT_QUIET ERROR_QUIET)
        endif()
    endif()
]])
set(LIBDIR "${CMAKE_INSTALL_LIBDIR}")
set(BINDIR "${CMAKE_INSTALL_BINDIR}")
set(DATADIR "${CMAKE_INSTALL_DATADIR}")
set(TEMPLATE "${PROJECT_SOURCE_DIR}/resources/quillmere/quillmere.desktop.in")
string(CONFIGURE "${install_code}" install_code @ONLY)
install(CODE "${install_code}" COMPONENT quillmere)
