# orquil_add_library(NAME SOURCES... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public include root is the source tree, so headers
# are included as "platform/base/CString.h", "core/Table.h" and so on.
function(orquil_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    orquil_precompile(${name})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_PRIVATE_DEPS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
endfunction()

# orquil_add_test(NAME [UI] SOURCES... DEPS ... [SHARED_SETUP SUITE...])
# One GoogleTest program; every test runs with ORQUIL_HOME set to a fresh
# temporary folder (see tests/support/TestMain.cpp). UI marks a program that tests windows, dialogs
# or the program's start-up: a tree configured with ORQUIL_UI_TESTS=OFF leaves it out.
# Each test is a CTest test of its own, except the suites named by SHARED_SETUP: their tests share what an
# expensive SetUpTestSuite makes, so each such suite runs as one CTest test in one process.
function(orquil_add_test name)
    cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS;PROPERTIES;SHARED_SETUP" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE orquil_test_support ${ARG_DEPS})
    orquil_precompile(${name} TESTS)
    orquil_optimize_for_tests(${name})
    if(ARG_UI AND NOT ORQUIL_UI_TESTS)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY ORQUIL_TEST_PROGRAMS ${name})
    set(filter "")
    foreach(suite IN LISTS ARG_SHARED_SETUP)
        add_test(NAME ${suite} COMMAND ${name} --gtest_filter=${suite}.*)
        set_tests_properties(${suite} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
        list(APPEND filter "${suite}.*")
    endforeach()
    if(filter)
        list(JOIN filter ":" filter)
        set(filter TEST_FILTER "-${filter}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        ${filter}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
endfunction()

# orquil_add_plugin(NAME SOURCES ... [OUTPUT_DIR dir] [DEFINES ...] [DEPS ...])
# A plug-in library: an ELF shared object named NAME.qxm, by default in PlugIns/ beside the programs.
function(orquil_add_plugin name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;OUTPUT_NAME" "SOURCES;DEFINES;DEPS" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${ORQUIL_BIN_DIR}/PlugIns)
        # The programs' own plug-ins, built by the orquil_programs target.
        set_property(GLOBAL APPEND PROPERTY ORQUIL_PROGRAM_PLUGINS ${name})
    endif()
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME ${name})
    endif()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qxm_common ${ARG_DEPS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".qxm"
        OUTPUT_NAME ${ARG_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        BUILD_RPATH "$ORIGIN;$ORIGIN/..;${ORQUIL_BIN_DIR}"
        INSTALL_RPATH "$ORIGIN;$ORIGIN/..")
    # Only the entry points leave the library; the static libraries inside stay hidden.
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()
