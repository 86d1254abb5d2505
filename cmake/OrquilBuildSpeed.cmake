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
function(orquil_optimize_for_tests target)
    target_compile_options(${target} PRIVATE ${ORQUIL_TEST_OPTIMIZATION} -fPIC)
endfunction()

# One precompiled header serves every library, another every test program: building a header per
# target would cost as much as it saves.
if(ORQUIL_PCH)
    add_library(orquil_pch_libs STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/PchOwner.cpp)
    target_include_directories(orquil_pch_libs PRIVATE ${CMAKE_SOURCE_DIR})
    target_precompile_headers(orquil_pch_libs PRIVATE ${ORQUIL_PCH_COMMON})
endif()
if(ORQUIL_PCH AND ORQUIL_TESTS)
    find_package(GTest REQUIRED)
    add_library(orquil_pch_tests STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/PchOwner.cpp)
    target_include_directories(orquil_pch_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(orquil_pch_tests PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(orquil_pch_tests PRIVATE ${ORQUIL_PCH_COMMON} ${ORQUIL_PCH_TESTS})
    orquil_optimize_for_tests(orquil_pch_tests)
endif()

# With ccache, each shared header gets a checksum of what it is made of, which ccache reads in place of the
# header itself (see cmake/pch/pch-checksum), so a rebuilt header whose parts did not change still hits.
function(orquil_pch_checksum owner)
    if(NOT CCACHE_PROGRAM)
        return()
    endif()
    set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/${owner}.dir)
    add_custom_target(${owner}_checksum
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/pch/pch-checksum ${CMAKE_CXX_COMPILER} ${dir}/cmake_pch.hxx
            ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum -std=c++20 -I${CMAKE_SOURCE_DIR} ${ARGN}
        BYPRODUCTS ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum
        VERBATIM)
    add_dependencies(${owner} ${owner}_checksum)
endfunction()
if(TARGET orquil_pch_libs)
    orquil_pch_checksum(orquil_pch_libs)
endif()
if(TARGET orquil_pch_tests)
    get_target_property(gtest_includes GTest::gtest INTERFACE_INCLUDE_DIRECTORIES)
    list(TRANSFORM gtest_includes PREPEND -I)
    orquil_pch_checksum(orquil_pch_tests ${gtest_includes})
endif()

# orquil_precompile(TARGET [TESTS]): the shared header for a library, or the test programs' one.
function(orquil_precompile target)
    if(NOT ORQUIL_PCH)
        return()
    endif()
    if("TESTS" IN_LIST ARGN)
        target_precompile_headers(${target} REUSE_FROM orquil_pch_tests)
    else()
        target_precompile_headers(${target} REUSE_FROM orquil_pch_libs)
    endif()
endfunction()
