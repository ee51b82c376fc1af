# The sanitizers' options and suppressions (tools/sanitizers) for every
# process a sanitizer build runs itself, whoever starts the run: each ctest
# by hand (`ctest -R NAME` in the build folder), a test that runs a tool
# through a script of its own, the build's own runs of the data tools.
# Without them a tool stops on a report the suppressions exist for (a race
# inside the SVG library, say).
#
# Included by the top folder of a sanitizer build, before any test or tool
# run is declared. Sets:
#   NIVEX_SANITIZER_ENVIRONMENT  the variables, a list of NAME=VALUE
#   NIVEX_TOOL_LAUNCHER          what a custom command puts before a tool
#                                the build made ($<TARGET_FILE:...>); empty
#                                outside a sanitizer build
# and puts the variables on every test: add_test below, and
# nivex_sanitizer_discovered_tests for GoogleTest's discovered cases.

set(NIVEX_SANITIZER_FOLDER ${CMAKE_SOURCE_DIR}/tools/sanitizers)
# tools/sanitizers/environment.sh is the one place that joins the option
# files; a change to any of them configures the build again.
execute_process(
  COMMAND bash -c "source \"$1/environment.sh\" && nivex_sanitizer_environment && \
printf '%s\\n' \"ASAN_OPTIONS=$ASAN_OPTIONS\" \"UBSAN_OPTIONS=$UBSAN_OPTIONS\" \"TSAN_OPTIONS=$TSAN_OPTIONS\""
          bash ${NIVEX_SANITIZER_FOLDER}
  OUTPUT_VARIABLE NIVEX_SANITIZER_ENVIRONMENT
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NIVEX_SANITIZER_ENVIRONMENT STREQUAL "")
  message(FATAL_ERROR "The sanitizers' options could not be read from ${NIVEX_SANITIZER_FOLDER}")
endif()
string(REPLACE "\n" ";" NIVEX_SANITIZER_ENVIRONMENT "${NIVEX_SANITIZER_ENVIRONMENT}")
file(GLOB NIVEX_SANITIZER_FILES ${NIVEX_SANITIZER_FOLDER}/*.options ${NIVEX_SANITIZER_FOLDER}/*.supp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NIVEX_SANITIZER_FILES}
             ${NIVEX_SANITIZER_FOLDER}/environment.sh)

set(NIVEX_TOOL_LAUNCHER ${CMAKE_COMMAND} -E env ${NIVEX_SANITIZER_ENVIRONMENT})

# Every add_test of the build, in any folder, passes here: the test is
# declared as asked (each argument as given, lists and empty ones too), and
# at the end of its folder, once the folder has set the test's own
# environment, the sanitizers' variables are added to it.
function(add_test)
  set(arguments "")
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE ${last})
    string(APPEND arguments " [==[${ARGV${index}}]==]")
  endforeach()
  cmake_language(EVAL CODE "_add_test(${arguments})")
  if(ARGV0 STREQUAL "NAME")
    set(name "${ARGV1}")
  else()
    set(name "${ARGV0}")
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL nivex_sanitizer_test_environment [==[${name}]==])")
endfunction()

function(nivex_sanitizer_test_environment name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${NIVEX_SANITIZER_ENVIRONMENT})
endfunction()

# nivex_sanitizer_discovered_tests(<target> <environment>): the cases
# gtest_discover_tests finds in <target> when ctest reads the folder get
# <environment> (their own, a list) and the sanitizers' variables. The
# discovery's PROPERTIES cannot carry a list (it is split into words on the
# way), so a script of the folder, read after the discovered cases, sets it.
function(nivex_sanitizer_discovered_tests target environment)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_sanitizer_environment.cmake)
  set(value "${environment};${NIVEX_SANITIZER_ENVIRONMENT}")
  file(WRITE ${script}
       "foreach(test IN LISTS ${target}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT [==[${value}]==])\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
