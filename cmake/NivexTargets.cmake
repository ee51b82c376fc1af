# Helpers shared by the runtime, test and benchmark folders.

# nivex_test_working_directory(<target>): the test or benchmark program enters
# its own folder under the build tree when it starts
# (tests/Support/TestWorkingDirectory.cpp), so crash reports and stray files
# never land in the source tree.
function(nivex_test_working_directory target)
  nivex_test_program_debug_info(${target})
  set(folder ${CMAKE_BINARY_DIR}/tests/work/${target})
  file(MAKE_DIRECTORY ${folder})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/Support/TestWorkingDirectory.cpp)
  target_compile_definitions(${target} PRIVATE NIVEX_TEST_WORK_DIR="${folder}")
  set(NIVEX_TEST_WORK_FOLDER ${folder} PARENT_SCOPE)
endfunction()

# nivex_test_program_debug_info(<target>): a test, benchmark or fuzz
# program's own sources keep line tables only in an optimised build with
# debug information: enough for its backtraces and a profiler's lines, and
# about a third less compile time for the hundreds of test files. The engine
# they link keeps its full debug information.
function(nivex_test_program_debug_info target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# nivex_test(<name> SOURCES <files...> [LIBS <libs...>])
# One GoogleTest executable, its cases registered with CTest one by one.
function(nivex_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  nivex_test_working_directory(${name})
  target_link_libraries(${name} PRIVATE nivex_tools nivex_runtime GTest::gtest GTest::gtest_main ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set(environment "MESA_SHADER_CACHE_DISABLE=true")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${NIVEX_TEST_WORK_FOLDER}
                       PROPERTIES ENVIRONMENT "${environment}" FIXTURES_REQUIRED nivex_source_tree)
  if(NIVEX_SANITIZE)
    nivex_sanitizer_discovered_tests(${name} "${environment}")
  endif()
endfunction()
