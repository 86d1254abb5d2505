# Run after a test program is linked: lists its GoogleTest suites and writes one CTest test per suite,
# each running the suite's tests in one process (the program's start-up is paid once per suite, not once
# per test). Inputs: PROGRAM, EXECUTABLE, WORKING_DIR, OUTPUT, PROPERTIES (a ;-list, may be empty),
# FULL_STACK_SUITES (suites, separated by spaces, whose allocations the leak checker records with full stacks).
# A program just linked can still be open for writing in a process forked meanwhile by a parallel
# step; running it then fails with "Text file busy" for a moment, so that case is retried.
foreach(attempt RANGE 1 20)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${EXECUTABLE} --gtest_list_tests
        WORKING_DIRECTORY ${WORKING_DIR}
        TIMEOUT 60
        RESULT_VARIABLE result
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors)
    if(result EQUAL 0 OR NOT "${result}${errors}" MATCHES "Text file busy")
        break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.5)
endforeach()
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${EXECUTABLE} could not list its tests (${result}):\n${listing}${errors}")
endif()

string(REGEX REPLACE "^test_" "" short ${PROGRAM})
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
set(enabled 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
        if(suite AND enabled GREATER 0)
            list(APPEND suites ${suite})
        endif()
        set(suite ${CMAKE_MATCH_1})
        set(enabled 0)
        if(suite MATCHES "^DISABLED_|/DISABLED_")
            set(suite "")
        endif()
    elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR enabled "${enabled} + 1")
    endif()
endforeach()
if(suite AND enabled GREATER 0)
    list(APPEND suites ${suite})
endif()

# A suite renamed away would otherwise lose its full stacks silently.
string(REPLACE " " ";" full_stack_suites "${FULL_STACK_SUITES}")
foreach(suite IN LISTS full_stack_suites)
    list(FIND suites ${suite} found)
    if(found EQUAL -1)
        file(REMOVE ${OUTPUT})
        message(FATAL_ERROR "${EXECUTABLE} has no suite ${suite} to record full stacks for")
    endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
    set(name "${short}:${suite}")
    set(full_stack "")
    list(FIND full_stack_suites ${suite} found)
    if(NOT found EQUAL -1)
        set(full_stack "ENVIRONMENT_MODIFICATION ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
    endif()
    string(APPEND text "add_test([=[${name}]=] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    # OpenMP's threads sleep between parallel loops instead of spinning: test programs run side by
    # side, and a spinning pool takes the cores the other programs need.
    string(APPEND text "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
        "ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;OMP_WAIT_POLICY=passive]==] ${PROPERTIES} ${full_stack})\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
