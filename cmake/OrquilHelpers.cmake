# orquil_add_library(NAME [KEEP_OPTIMIZATION] SOURCES... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public include root is the source tree, so headers
# are included as "platform/base/CString.h", "core/Table.h" and so on.
# KEEP_OPTIMIZATION: the build type's optimisation level even where ORQUIL_OPTIMIZATION lowers it (the
# shared precompiled header then does not fit, so the library compiles without it).
function(orquil_add_library name)
    cmake_parse_arguments(ARG "KEEP_OPTIMIZATION" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    orquil_promote_imported_targets_later()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARG_KEEP_OPTIMIZATION AND ORQUIL_OPTIMIZATION AND ORQUIL_BUILD_TYPE_OPTIMIZATION)
        target_compile_options(${name} PRIVATE ${ORQUIL_BUILD_TYPE_OPTIMIZATION})
    else()
        orquil_precompile(${name})
    endif()
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_PRIVATE_DEPS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
endfunction()

# orquil_add_test(NAME [UI] SOURCES... DEPS ... [PROPERTIES ...] [FULL_STACK_SUITES suite...]
#                 [OWN_PROCESS_SUITES suite...])
# One GoogleTest program; every test runs with ORQUIL_HOME set to a fresh
# temporary folder (see tests/support/TestMain.cpp). UI marks a program that tests windows, dialogs
# or the program's start-up: a tree configured with ORQUIL_UI_TESTS=OFF leaves it out, one with
# ORQUIL_BELOW_UI_TESTS=OFF leaves out the others.
# Its suites become CTest tests (orquil_add_test_suites). FULL_STACK_SUITES record a full stack for
# every allocation under the leak checker, for a leak of an outside library that only a module deep
# in the stack tells apart (tests/support/OutsideLibraryCaches.h); that is several times slower, so
# only the suites named do it. OWN_PROCESS_SUITES run in a process of their own, for a suite that
# checks what the process has not done yet (a library not loaded, say).
function(orquil_add_test name)
    cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS;PROPERTIES;FULL_STACK_SUITES;OWN_PROCESS_SUITES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE orquil_test_support ${ARG_DEPS})
    # The modules a test program opens beside itself (orquil_add_program_module ... BESIDE_TESTS).
    get_property(beside_tests GLOBAL PROPERTY ORQUIL_MODULES_BESIDE_TESTS)
    foreach(module IN LISTS beside_tests)
        add_dependencies(${name} ${module})
    endforeach()
    if(ARG_UI AND TARGET orquil_test_qt_exit)
        target_link_libraries(${name} PRIVATE orquil_test_qt_exit)
    endif()
    orquil_precompile(${name} TESTS)
    orquil_optimize_for_tests(${name})
    if((ARG_UI AND NOT ORQUIL_UI_TESTS) OR (NOT ARG_UI AND NOT ORQUIL_BELOW_UI_TESTS))
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY ORQUIL_TEST_PROGRAMS ${name})
    orquil_add_test_suites(${name} PROPERTIES ${ARG_PROPERTIES} FULL_STACK_SUITES ${ARG_FULL_STACK_SUITES}
        OWN_PROCESS_SUITES ${ARG_OWN_PROCESS_SUITES})
endfunction()

# orquil_add_test_suites(PROGRAM [PROPERTIES ...] [FULL_STACK_SUITES suite...] [OWN_PROCESS_SUITES suite...])
# Registers CTest tests for the GoogleTest suites of PROGRAM, found after each link: up to eight suites
# to a test, named "<program without test_>:<Suite>+<Suite>...", whose tests run in one process. Start-up
# (loading some eighty shared libraries) would otherwise cost more than most tests, and suites sharing
# an expensive SetUpTestSuite pay for it once. The long suites of tests/slow-suites.txt, those with full
# stacks and OWN_PROCESS_SUITES get a test each.
function(orquil_add_test_suites name)
    cmake_parse_arguments(ARG "" "" "PROPERTIES;FULL_STACK_SUITES;OWN_PROCESS_SUITES" ${ARGN})
    # Their full stacks come through the environment, which a second ENVIRONMENT_MODIFICATION would replace.
    if(ARG_FULL_STACK_SUITES AND "ENVIRONMENT_MODIFICATION" IN_LIST ARG_PROPERTIES)
        message(FATAL_ERROR "${name}: FULL_STACK_SUITES cannot go with an ENVIRONMENT_MODIFICATION of its own")
    endif()
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    string(REPLACE ";" " " properties "${ARG_PROPERTIES}")
    string(REPLACE ";" " " full_stack_suites "${ARG_FULL_STACK_SUITES}")
    string(REPLACE ";" " " own_process_suites "${ARG_OWN_PROCESS_SUITES}")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D PROGRAM=${name} -D EXECUTABLE=$<TARGET_FILE:${name}>
            -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D OUTPUT=${list_file} "-DPROPERTIES=${properties}"
            "-DFULL_STACK_SUITES=${full_stack_suites}" "-DOWN_PROCESS_SUITES=${own_process_suites}"
            -D SLOW_SUITES=${PROJECT_SOURCE_DIR}/tests/slow-suites.txt -D SUITES_PER_TEST=8
            -P ${PROJECT_SOURCE_DIR}/cmake/OrquilDiscoverSuites.cmake
        BYPRODUCTS ${list_file}
        VERBATIM)
    # A program not built yet shows as one failing test instead of silently missing.
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${include_file}
        "if(EXISTS [==[${list_file}]==])\n"
        "    include([==[${list_file}]==])\n"
        "else()\n"
        "    add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# orquil_add_program_module(NAME OUTPUT_NAME file SOURCES ... [LIBS ...] [BESIDE_TESTS])
# A module of the programs' own, file.so beside them, opened at its first use so that the libraries
# it links stay out of every start. It shares only its interface header with the programs and
# links nothing of ours; its one entry point is all it exports. BESIDE_TESTS: the test programs
# and benchmarks open it beside themselves, as the programs do, so it is linked into their folders
# and every test program is built after it. Define such modules before the tests.
function(orquil_add_program_module name)
    cmake_parse_arguments(ARG "BESIDE_TESTS" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${ARG_OUTPUT_NAME}
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${ORQUIL_BIN_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    # Built with the programs, as their plug-ins are.
    set_property(GLOBAL APPEND PROPERTY ORQUIL_PROGRAM_PLUGINS ${name})
    if(ARG_BESIDE_TESTS)
        foreach(folder tests bench)
            add_custom_command(TARGET ${name} POST_BUILD
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${folder}
                COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${name}>
                    ${CMAKE_BINARY_DIR}/${folder}/${ARG_OUTPUT_NAME}.so)
        endforeach()
        set_property(GLOBAL APPEND PROPERTY ORQUIL_MODULES_BESIDE_TESTS ${name})
    endif()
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

# orquil_add_version_note(TARGET)
# Stamps a program with the version note the plug-ins carry (platform/qxm/FileVersionNote.h), from the
# project's version, so the program can read its own version from its file as it reads theirs.
function(orquil_add_version_note target)
    set(tweak ${PROJECT_VERSION_TWEAK})
    if(NOT tweak)
        set(tweak 0)
    endif()
    set(file ${CMAKE_BINARY_DIR}/version-notes/${target}.cpp)
    file(CONFIGURE OUTPUT ${file}
        CONTENT "#include \"platform/qxm/FileVersionNote.h\"\n\nQXM_FILE_VERSION(${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, ${tweak})\n")
    target_sources(${target} PRIVATE ${file})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
        SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# How the programs link where no sanitizer runs (tests and plug-ins link as before).
# The dynamic loader looks each symbol up along the program's libraries in their order, and most
# look-ups, of our code and of the libraries themselves, end in Qt, the C++ runtime or the C library;
# listed in the order the linker met them they came thirtieth and later, so every look-up first
# passed some thirty libraries. Naming them first changes only where the search starts: a symbol
# defined once is found where it was.
# With the build type's optimisation the program's relative relocations are also packed
# (DT_RELR): a megabyte less for the loader to read and keep resident. ld.bfd writes them with the
# C library's version note that the loader requires; mold 1.x leaves it out, so the programs
# link with ld.bfd there, some seconds each.
if(NOT (ORQUIL_SANITIZE OR ORQUIL_TSAN OR ORQUIL_FUZZ) AND NOT ORQUIL_OPTIMIZATION)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=bfd -Wl,-z,pack-relative-relocs -Wl,--fatal-warnings)
    check_cxx_source_compiles("int main() { return 0; }" ORQUIL_LINK_PACKED_RELOCS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

# Where the programs link with ld.bfd, the functions a start runs are laid out side by side at the head
# of the code, in the order of cmake/start-order.txt (scripts/start-order makes it from a profile of
# the start). A start touches a few thousand functions scattered over the whole code, and the kernel
# maps every touched page's neighbourhood, so most of the program's code ended up resident; together
# they fill far fewer pages. Each function gets its own section for that (-ffunction-sections), which
# the linker places by name: a name the list holds that the code no longer has matches nothing, and a
# function the list misses stays where it was. The order changes where code lies, never what it does.
option(ORQUIL_START_LAYOUT "Lay out the functions of a start together in the programs (ld.bfd, no sanitizer)" ON)
set(ORQUIL_START_ORDER ${CMAKE_SOURCE_DIR}/cmake/start-order.txt)
set(ORQUIL_START_LAYOUT_SCRIPT "")
if(ORQUIL_START_LAYOUT AND ORQUIL_LINK_PACKED_RELOCS AND EXISTS ${ORQUIL_START_ORDER})
    add_compile_options(-ffunction-sections)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORQUIL_START_ORDER})
    file(STRINGS ${ORQUIL_START_ORDER} orquil_start_names REGEX "^[A-Za-z0-9_.$]+$")
    list(TRANSFORM orquil_start_names REPLACE "^(.+)$" "    *(.text.\\1)")
    list(JOIN orquil_start_names "\n" orquil_start_names)
    # INSERT keeps ld's own script and puts this section ahead of the rest of the code; a -T script's
    # patterns are matched before those of ld's own.
    set(ORQUIL_START_LAYOUT_SCRIPT ${CMAKE_BINARY_DIR}/start-layout.ld)
    file(CONFIGURE OUTPUT ${ORQUIL_START_LAYOUT_SCRIPT} @ONLY
        CONTENT "SECTIONS\n{\n  .text.start :\n  {\n${orquil_start_names}\n  }\n}\nINSERT BEFORE .text;\n")
    unset(orquil_start_names)
endif()

# orquil_link_program(TARGET)
function(orquil_link_program target)
    if(ORQUIL_SANITIZE OR ORQUIL_TSAN OR ORQUIL_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()
    target_link_options(${target} PRIVATE -Wl,--push-state,--no-as-needed
        $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Core>
        -Wl,-lstdc++,-lm,-lc,--pop-state)
    if(ORQUIL_LINK_PACKED_RELOCS)
        target_link_options(${target} PRIVATE -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
        if(ORQUIL_START_LAYOUT_SCRIPT)
            target_link_options(${target} PRIVATE -Wl,-T,${ORQUIL_START_LAYOUT_SCRIPT})
            set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ORQUIL_START_LAYOUT_SCRIPT})
        endif()
    endif()
endfunction()
