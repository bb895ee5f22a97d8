# kit_add_resources(<target> <manifest>)
#
# Compiles the resources listed in <manifest> (pictures, version record, icons; see
# tools/rescomp) into the executable <target>. The generated source goes into the
# target's own sources, never into a static library: it registers its data from a static
# object that nothing references, which a linker would drop from an archive.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/rescomp ${PROJECT_BINARY_DIR}/tools/rescomp)

function(kit_add_resources target manifest)
    get_filename_component(manifest "${manifest}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
    add_custom_command(OUTPUT "${output}"
        COMMAND rescomp "${manifest}" "${output}" "${output}.d"
        DEPENDS rescomp "${manifest}"
        DEPFILE "${output}.d"
        COMMENT "Compiling the resources of ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
