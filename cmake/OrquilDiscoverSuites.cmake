# Run after a test program is linked: lists its GoogleTest suites and writes CTest tests for them, each
# running its suites' tests in one process. A start of the program costs more than most suites' tests,
# so suites go together, up to SUITES_PER_TEST of them in listing order; a suite named in SLOW_SUITES
# (a file of "<program without test_>:<Suite> seconds" lines) keeps a test of its own, so that the long
# ones can start first and run beside the rest, and so do a suite with full stacks and one that needs
# a process of its own. Inputs: PROGRAM, EXECUTABLE, WORKING_DIR, OUTPUT, PROPERTIES (a ;-list, may be
# empty), FULL_STACK_SUITES (suites, separated by spaces, whose allocations the leak checker records
# with full stacks), OWN_PROCESS_SUITES (likewise), SLOW_SUITES, SUITES_PER_TEST.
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

# A suite renamed away would otherwise lose its full stacks or its own process silently.
string(REPLACE " " ";" full_stack_suites "${FULL_STACK_SUITES}")
string(REPLACE " " ";" own_process_suites "${OWN_PROCESS_SUITES}")
foreach(suite IN LISTS full_stack_suites own_process_suites)
    list(FIND suites ${suite} found)
    if(found EQUAL -1)
        file(REMOVE ${OUTPUT})
        message(FATAL_ERROR "${EXECUTABLE} has no suite ${suite} to record full stacks for or run alone")
    endif()
endforeach()

set(alone ${full_stack_suites} ${own_process_suites})
if(SLOW_SUITES AND EXISTS ${SLOW_SUITES})
    file(STRINGS ${SLOW_SUITES} slow_lines REGEX "^${short}:")
    foreach(line IN LISTS slow_lines)
        if(line MATCHES "^[^:]+:([^ ]+)")
            list(APPEND alone ${CMAKE_MATCH_1})
        endif()
    endforeach()
endif()
if(NOT SUITES_PER_TEST)
    set(SUITES_PER_TEST 1)
endif()

# The tests: each a list of suites, separated by "+" (suite names hold no "+").
set(tests "")
set(batch "")
set(batched 0)
foreach(suite IN LISTS suites)
    list(FIND alone ${suite} found)
    if(NOT found EQUAL -1)
        list(APPEND tests ${suite})
        continue()
    endif()
    if(batch)
        string(APPEND batch "+${suite}")
    else()
        set(batch ${suite})
    endif()
    math(EXPR batched "${batched} + 1")
    if(batched EQUAL SUITES_PER_TEST)
        list(APPEND tests ${batch})
        set(batch "")
        set(batched 0)
    endif()
endforeach()
if(batch)
    list(APPEND tests ${batch})
endif()

set(text "")
foreach(test IN LISTS tests)
    set(name "${short}:${test}")
    string(REPLACE "+" ".*:" filter "${test}.*")
    set(full_stack "")
    list(FIND full_stack_suites ${test} found)
    if(NOT found EQUAL -1)
        set(full_stack "ENVIRONMENT_MODIFICATION ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
    endif()
    string(APPEND text "add_test([=[${name}]=] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    # OpenMP's threads sleep between parallel loops instead of spinning: test programs run side by
    # side, and a spinning pool takes the cores the other programs need.
    string(APPEND text "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
        "ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;OMP_WAIT_POLICY=passive]==] ${PROPERTIES} ${full_stack})\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
