# Build speed: the linker, the amount of debug information, precompiled headers and unity builds.
# Each can be switched off, so a developer can always fall back to the plain build.

option(ORQUIL_PCH "Precompile the headers that most sources include" ON)
option(ORQUIL_UNITY "Compile the sources of a library or test program in batches" ON)
set(ORQUIL_DEBUG_INFO "full" CACHE STRING "Debug information: full, lines (line tables only) or none")
set_property(CACHE ORQUIL_DEBUG_INFO PROPERTY STRINGS full lines none)

# mold links the test programs and plug-ins many times faster than ld.bfd.
find_program(ORQUIL_MOLD mold)
if(ORQUIL_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# A static library of a thin archive names its objects where they lie instead of holding a second copy
# of each: about a seventh less disk per tree. ld, mold and lld read them alike.
option(ORQUIL_THIN_ARCHIVES "Static libraries refer to their objects in place of copying them" ON)
if(ORQUIL_THIN_ARCHIVES)
    foreach(lang C CXX)
        set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
        set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
    endforeach()
endif()

# ORQUIL_COMPACT_BINARIES: for a tree that must fit a small disk (CI's sanitized one, where some four
# hundred test programs, benchmarks and fuzz targets each link most of the libraries). Each function and
# datum gets its own section, so that a link keeps only what the program reaches, and the line tables
# are compressed: together about a third less per program.
option(ORQUIL_COMPACT_BINARIES "Link only what each program reaches, with compressed debug information" OFF)
if(ORQUIL_COMPACT_BINARIES)
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options(-Wl,--gc-sections -Wl,--compress-debug-sections=zlib)
endif()

if(ORQUIL_DEBUG_INFO STREQUAL "lines")
    set(orquil_g "-g1")
elseif(ORQUIL_DEBUG_INFO STREQUAL "none")
    set(orquil_g "-g0")
elseif(ORQUIL_DEBUG_INFO STREQUAL "full")
    set(orquil_g "-g")
else()
    message(FATAL_ERROR "ORQUIL_DEBUG_INFO must be full, lines or none")
endif()
foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
        string(REGEX REPLACE "(^| )-g[0-9]?( |$)" " ${orquil_g} " CMAKE_${lang}_FLAGS_${config}
            "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
endforeach()

# ORQUIL_OPTIMIZATION replaces the build type's optimisation level for libraries, programs and plug-ins
# ("" keeps it). CI's trees only check and test, so they compile at the cheapest level that still runs the
# tests in good time: gcc -Og costs about 27 % less than -O2, clang -O0 under the sanitizers about 38 % less
# than -O1. Libraries whose own tests spend long in pixel or row loops keep the build type's level
# (orquil_add_library(... KEEP_OPTIMIZATION)): at -O0 under the sanitizers those tests ran two to three
# times as long, which cost more than the compile saved.
set(ORQUIL_OPTIMIZATION "" CACHE STRING "Optimisation level in place of the build type's (e.g. -Og); empty keeps it")
string(TOUPPER "${CMAKE_BUILD_TYPE}" orquil_config)
set(ORQUIL_BUILD_TYPE_OPTIMIZATION "")
if(orquil_config)
    string(REGEX MATCH "-O[0-3sg]" ORQUIL_BUILD_TYPE_OPTIMIZATION "${CMAKE_CXX_FLAGS_${orquil_config}}")
endif()
if(ORQUIL_OPTIMIZATION)
    if(NOT ORQUIL_OPTIMIZATION MATCHES "^-O[0-3sg]$")
        message(FATAL_ERROR "ORQUIL_OPTIMIZATION must be one of -O0 .. -O3, -Os, -Og")
    endif()
    foreach(lang C CXX)
        foreach(config DEBUG RELWITHDEBINFO RELEASE MINSIZEREL)
            string(REGEX REPLACE "(^| )-O[0-3sg]( |$)" " " CMAKE_${lang}_FLAGS_${config}
                "${CMAKE_${lang}_FLAGS_${config}}")
            string(APPEND CMAKE_${lang}_FLAGS_${config} " ${ORQUIL_OPTIMIZATION}")
        endforeach()
    endforeach()
endif()

if(ORQUIL_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# orquil_unity_apart(SOURCES...): sources of this folder that share internal names with a neighbour
# (a file-local helper or table of the same name) and so compile on their own in a unity build.
function(orquil_unity_apart)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Qt's lower-case keywords (signals, slots, emit) are macros that break other libraries' headers (GLib's)
# and our own names once sources share a unity batch: Qt code spells them Q_SIGNALS, Q_SLOTS, Q_EMIT.
add_compile_definitions(QT_NO_KEYWORDS)

# OpenMP's switch is on for every source, so that one precompiled header serves every library; it only
# changes code that has OpenMP pragmas.
find_package(OpenMP REQUIRED COMPONENTS CXX)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${OpenMP_CXX_FLAGS}>)
# Likewise -pthread, which some libraries' flags bring and clang's precompiled headers must agree on.
add_compile_options(-pthread)

# ccache keeps working with precompiled headers when it may ignore their time stamps.
if(CCACHE_PROGRAM AND ORQUIL_PCH)
    set(orquil_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_PCH_EXTSUM=true CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${orquil_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${orquil_launcher})
endif()

set(ORQUIL_PCH_COMMON
    <algorithm> <array> <atomic> <cstdint> <cstdlib> <cstring> <filesystem> <functional> <map> <memory>
    <mutex> <optional> <string> <string_view> <vector>
    "${CMAKE_SOURCE_DIR}/platform/base/WinTypes.h" "${CMAKE_SOURCE_DIR}/platform/base/Text.h")
set(ORQUIL_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# Test programs are compiled to debug well and fast; what they test keeps its own optimisation. gcc's -Og is
# its fastest level; clang's -Og is -O1, which under the sanitizers takes three times as long as -O0.
# -fPIC as in the libraries, so the programs share one precompiled header whatever they link.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ORQUIL_TEST_OPTIMIZATION -O0)
else()
    set(ORQUIL_TEST_OPTIMIZATION -Og)
endif()
# Under the sanitizers, UBSan's checks cost a test program's own sources about a quarter of their compile;
# ORQUIL_TEST_UBSAN=OFF (CI) leaves them out there, while the code under test keeps them.
option(ORQUIL_TEST_UBSAN "With ORQUIL_SANITIZE, check the test programs' own sources with UBSan too" ON)
function(orquil_optimize_for_tests target)
    target_compile_options(${target} PRIVATE ${ORQUIL_TEST_OPTIMIZATION} -fPIC)
    if(ORQUIL_SANITIZE AND NOT ORQUIL_TEST_UBSAN)
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()

# One precompiled header serves every library, another every test program: building a header per
# target would cost as much as it saves. Qt's widget headers cost a source about as much to read as its
# own code costs to compile, so targets that use Qt's widgets get one that holds them too. (QTest stays
# out: its users define where their test data lies, which differs from folder to folder.) Which header a
# target gets is decided once every target is known (orquil_precompile).
set(ORQUIL_PCH_QT
    <QAbstractButton> <QAction> <QApplication> <QCheckBox> <QComboBox> <QCoreApplication> <QCursor>
    <QDialog> <QFile> <QFont> <QFontMetrics> <QHeaderView> <QIcon> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPointer> <QPushButton> <QScreen> <QScrollBar>
    <QString> <QStyle> <QTimer> <QTreeWidget> <QWidget>)

function(orquil_add_pch_owner owner)
    cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
    add_library(${owner} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/PchOwner.cpp)
    target_include_directories(${owner} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${owner} PRIVATE ${ARG_DEPS})
    target_precompile_headers(${owner} PRIVATE ${ARG_HEADERS})
endfunction()

if(ORQUIL_PCH)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    orquil_add_pch_owner(orquil_pch_libs HEADERS ${ORQUIL_PCH_COMMON})
    orquil_add_pch_owner(orquil_pch_libs_qt HEADERS ${ORQUIL_PCH_COMMON} ${ORQUIL_PCH_QT} DEPS Qt6::Widgets)
endif()
if(ORQUIL_PCH AND ORQUIL_TESTS)
    find_package(GTest REQUIRED)
    orquil_add_pch_owner(orquil_pch_tests HEADERS ${ORQUIL_PCH_COMMON} ${ORQUIL_PCH_TESTS}
        DEPS GTest::gtest GTest::gmock)
    orquil_add_pch_owner(orquil_pch_tests_qt HEADERS ${ORQUIL_PCH_COMMON} ${ORQUIL_PCH_TESTS} ${ORQUIL_PCH_QT}
        DEPS GTest::gtest GTest::gmock Qt6::Widgets)
    foreach(owner orquil_pch_tests orquil_pch_tests_qt)
        orquil_optimize_for_tests(${owner})
    endforeach()
endif()

# orquil_imported_compile_flags(OUT TARGET...): the -I and -D flags that the named imported targets and
# what they link pass on to their users.
function(orquil_imported_compile_flags out)
    set(todo ${ARGN})
    set(seen "")
    set(flags "")
    while(todo)
        list(POP_FRONT todo t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_LINK_LIBRARIES)
            get_target_property(values ${t} ${property})
            foreach(value IN LISTS values)
                if(NOT value OR value MATCHES "\\$<")
                    continue()
                elseif(property STREQUAL "INTERFACE_INCLUDE_DIRECTORIES")
                    list(APPEND flags -I${value})
                elseif(property STREQUAL "INTERFACE_COMPILE_DEFINITIONS")
                    list(APPEND flags -D${value})
                else()
                    list(APPEND todo ${value})
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

# With ccache, each shared header gets a checksum of what it is made of, which ccache reads in place of the
# header itself (see cmake/pch/pch-checksum), so a rebuilt header whose parts did not change still hits.
function(orquil_pch_checksum owner)
    if(NOT CCACHE_PROGRAM)
        return()
    endif()
    orquil_imported_compile_flags(flags ${ARGN})
    set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/${owner}.dir)
    add_custom_target(${owner}_checksum
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/pch/pch-checksum ${CMAKE_CXX_COMPILER} ${dir}/cmake_pch.hxx
            ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum -std=c++20 -I${CMAKE_SOURCE_DIR} ${flags}
        BYPRODUCTS ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum
        VERBATIM)
    add_dependencies(${owner} ${owner}_checksum)
endfunction()
if(TARGET orquil_pch_libs)
    orquil_pch_checksum(orquil_pch_libs)
    orquil_pch_checksum(orquil_pch_libs_qt Qt6::Widgets)
endif()
if(TARGET orquil_pch_tests)
    orquil_pch_checksum(orquil_pch_tests GTest::gtest)
    orquil_pch_checksum(orquil_pch_tests_qt GTest::gtest Qt6::Widgets)
endif()

# orquil_precompile(TARGET [TESTS]): the shared header for a library, or the test programs' one.
function(orquil_precompile target)
    if(NOT ORQUIL_PCH)
        return()
    endif()
    set(kind libs)
    if("TESTS" IN_LIST ARGN)
        set(kind tests)
    endif()
    set_target_properties(${target} PROPERTIES ORQUIL_PCH_KIND ${kind})
    set_property(GLOBAL APPEND PROPERTY ORQUIL_PCH_USERS ${target})
endfunction()

# orquil_links_to(TARGET WANTED OUT): whether TARGET links WANTED, directly or through what it links.
function(orquil_links_to target wanted out)
    set(todo ${target})
    set(seen "")
    while(todo)
        list(POP_FRONT todo t)
        if(t MATCHES "^\\$<LINK_ONLY:(.*)>$")
            set(t ${CMAKE_MATCH_1})
        endif()
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            set(t ${aliased})
        endif()
        if(t STREQUAL wanted)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        get_target_property(type ${t} TYPE)
        get_target_property(imported ${t} IMPORTED)
        set(properties INTERFACE_LINK_LIBRARIES)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND properties LINK_LIBRARIES)
        endif()
        foreach(property IN LISTS properties)
            get_target_property(items ${t} ${property})
            if(items)
                list(APPEND todo ${items})
            endif()
        endforeach()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

function(orquil_assign_precompiled_headers)
    get_property(users GLOBAL PROPERTY ORQUIL_PCH_USERS)
    foreach(target IN LISTS users)
        get_target_property(kind ${target} ORQUIL_PCH_KIND)
        set(owner orquil_pch_${kind})
        orquil_links_to(${target} Qt6::Widgets widgets)
        if(widgets)
            string(APPEND owner _qt)
        endif()
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endforeach()
endfunction()
if(ORQUIL_PCH)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orquil_assign_precompiled_headers)
endif()
