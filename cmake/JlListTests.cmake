# Run at build time: lists a GoogleTest program's tests and writes the ctest
# file for it. A plain test is one ctest entry; a parameterised test is one
# entry for its whole table, so its cases share one process instead of paying
# a program start each.
#   TEST_EXECUTABLE, TEST_WORKING_DIR, CTEST_FILE, TEST_ENVIRONMENT
cmake_minimum_required(VERSION 3.25)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${TEST_WORKING_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

# Parameter prints may hold list separators; only the names before them count.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(names "")
set(content "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^ ")
        string(REGEX REPLACE "\\.$" "" suite "${line}")
        continue()
    endif()
    string(STRIP "${line}" test)
    if(test MATCHES "^([^/]+)/")
        set(name "${suite}.${CMAKE_MATCH_1}")
        set(filter "${name}/*")
    else()
        set(name "${suite}.${test}")
        set(filter "${name}")
    endif()
    if(name IN_LIST names)
        continue()
    endif()
    list(APPEND names "${name}")
    string(APPEND content
        "add_test([==[${name}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
        "\"${TEST_WORKING_DIR}\" ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
