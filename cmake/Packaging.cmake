# Debian packages of the two programs, one package each, made by CPack's DEB generator from
# the install rules of the components "quillmere" and "chimeleaf". `./run package`
# configures build/package for the prefix /usr and runs cpack with CPackQuillmere.cmake and
# CPackChimeleaf.cmake from the build folder. Each package's version is its program's
# version record (resources/*/version.txt), the one the About window shows.
#
# What Debian asks of every package beside the program: the copyright file and the
# changelog in /usr/share/doc/<package>, and a manual page per command.
#
# Included by the top-level CMakeLists.txt after the programs.

include(GNUInstallDirs)

# Sets variable to "major.middle.minor" from a version record.
function(kit_version_of_record record variable)
    file(STRINGS "${record}" lines REGEX "^(major|middle|minor) [0-9]+$")
    foreach(line IN LISTS lines)
        string(REPLACE " " ";" line "${line}")
        list(GET line 0 part)
        list(GET line 1 number)
        set(${part} ${number})
    endforeach()
    if(NOT DEFINED major OR NOT DEFINED middle OR NOT DEFINED minor)
        message(FATAL_ERROR "${record} gives no major, middle and minor version")
    endif()
    set(${variable} "${major}.${middle}.${minor}" PARENT_SCOPE)
endfunction()

kit_version_of_record("${PROJECT_SOURCE_DIR}/resources/quillmere/version.txt" QUILLMERE_VERSION)
kit_version_of_record("${PROJECT_SOURCE_DIR}/resources/chimeleaf/version.txt" CHIMELEAF_VERSION)

# Manual pages and changelogs are installed compressed, without a name or a time in the
# compressed file, so a package built twice is the same.
set(packaging_dir "${CMAKE_BINARY_DIR}/packaging")
set(packaging_outputs)
function(kit_compressed source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" sh "${source}" "${output}"
        DEPENDS "${source}"
        COMMENT "Compressing ${output}"
        VERBATIM)
    set(packaging_outputs ${packaging_outputs} "${output}" PARENT_SCOPE)
endfunction()

foreach(program IN ITEMS quillmere chimeleaf)
    set(sources "${PROJECT_SOURCE_DIR}/resources/${program}")
    set(built "${packaging_dir}/${program}")
    kit_compressed("${sources}/${program}.1" "${built}/${program}.1.gz")
    kit_compressed("${sources}/changelog" "${built}/changelog.gz")
    install(FILES "${built}/${program}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        COMPONENT ${program})
    install(FILES "${built}/changelog.gz" "${PROJECT_SOURCE_DIR}/resources/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${program}" COMPONENT ${program})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${packaging_outputs})
# Chimeleaf's command has two names, and so has its manual page.
install(CODE "file(CREATE_LINK chimeleaf.1.gz
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/Chimeleaf.1.gz\" SYMBOLIC)"
    COMPONENT chimeleaf)

set(CPACK_GENERATOR DEB)
# Installed with DESTDIR and the prefix the build was configured with, so what the install
# rules write (the desktop entries' Exec lines) names the installed files.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGE_VENDOR "Quenvale")
set(CPACK_PACKAGE_CONTACT "Quenvale maintainers <maintainers@quenvale.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, with the versions they need, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGE_VERSION "${QUILLMERE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillmere and Chimeleaf")
include(CPack)

# One configuration per package; each installs just its program's component. Beside what
# dpkg-shlibdeps finds, both need Qt's X11 platform plugin (loaded at run time, so no
# library dependency shows it) and the fonts the kit draws with; xdg-utils opens what the
# programs hand to other applications.
# The descriptions' lines stay within the 80 columns Debian allows.
set(QUILLMERE_DESCRIPTION [[
Quillmere lists the Hotline trackers you keep, asks them for their servers
over TCP, directly or through a SOCKS5 firewall, and shows the servers with
their address, user count and description in a list you can filter and
search. A double click hands a server to your Hotline client; servers dragged
into a folder become bookmark files.]])
set(CHIMELEAF_DESCRIPTION [[
Chimeleaf lists the desktop's sound events, such as Beep, Startup and New
E-mail, each with the sound file it plays. It lets you pick another sound from
the system's and your own sound folders, or none, plays and stops the sounds,
and writes every change at once.]])

foreach(program IN ITEMS Quillmere Chimeleaf)
    string(TOLOWER ${program} package)
    string(TOUPPER ${program} upper)
    set(PACKAGE ${package})
    set(VERSION "${${upper}_VERSION}")
    set(DESCRIPTION "${${upper}_DESCRIPTION}")
    if(program STREQUAL "Quillmere")
        set(SECTION net)
        set(SUMMARY "browser for the servers of Hotline trackers")
        set(RECOMMENDS "xdg-utils")
    else()
        set(SECTION sound)
        set(SUMMARY "editor for the desktop's sound events")
        set(RECOMMENDS "sound-theme-freedesktop, xdg-utils")
    endif()
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/CPack${program}.cmake" CONTENT [[
# The package @PACKAGE@: `cpack --config @CMAKE_BINARY_DIR@/CPack@program@.cmake`.
include("@CMAKE_BINARY_DIR@/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;@PROJECT_NAME@;@PACKAGE@;/")
set(CPACK_PACKAGE_NAME "@PACKAGE@")
set(CPACK_PACKAGE_VERSION "@VERSION@")
set(CPACK_PACKAGE_FILE_NAME "@PACKAGE@-@VERSION@")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "@SUMMARY@")
set(CPACK_DEBIAN_PACKAGE_NAME "@PACKAGE@")
set(CPACK_DEBIAN_PACKAGE_VERSION "@VERSION@")
set(CPACK_DEBIAN_PACKAGE_SECTION "@SECTION@")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [==[@DESCRIPTION@]==])
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quenvale.example/@PACKAGE@/")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "@RECOMMENDS@")
]] @ONLY)
endforeach()
