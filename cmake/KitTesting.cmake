# kit_add_test(NAME SOURCES file... [LIBS target...] [TIMEOUT seconds])
#
# Builds a QtTest program and registers it with ctest. Each run goes through
# tests/isolate, which gives the test a fresh XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# XDG_DATA_HOME and HOME, so no test ever touches the user's own settings.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(kit_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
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
endfunction()
