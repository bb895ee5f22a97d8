# One set of warnings for every target of the tree.
function(kit_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
        -Wsuggest-override -Wcast-qual -Wformat=2 -Wimplicit-fallthrough -Wundef
        -Wmissing-declarations -Wzero-as-null-pointer-constant -Wno-multichar)
    if(KIT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
        # GCC 12 reports impossible overlaps inside std::string's inlined copies once it
        # optimises (-Wrestrict false positives); they stay warnings.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-error=restrict)
        endif()
    endif()
endfunction()
