# kit_add_test(NAME SOURCES file... [LIBS target...] [TIMEOUT seconds] [LABELS label...])
#
# Builds a QtTest program and registers it with ctest. Each run goes through
# tests/isolate, which gives the test a fresh XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# XDG_DATA_HOME and HOME, so no test ever touches the user's own settings.
#
# Tests labelled `threading` (loopers, windows driven from workers, endpoints, threads,
# locked lists) are the ones the tsan preset runs; the target threading_tests builds
# just them.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_custom_target(threading_tests)

function(kit_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        KIT_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        KIT_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    kit_set_warnings(${name})
    add_test(NAME ${name}
        COMMAND "${PROJECT_SOURCE_DIR}/tests/isolate" $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if("threading" IN_LIST ARG_LABELS)
        add_dependencies(threading_tests ${name})
    endif()
endfunction()
