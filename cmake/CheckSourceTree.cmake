# Holds the source tree to what it was before the test run: the first test
# of a run takes a snapshot of what git lists outside the build folders
# (untracked, ignored and changed paths alike), the last fails on every path
# that was not listed then. The developer's own edits are in both lists and
# pass; what a test made in the tree is new and fails it.
#   cmake -DSOURCE=<source dir> -DBINARY=<build dir> -DMODE=snapshot|compare -P CheckSourceTree.cmake
# Outside a git checkout only runtime crash reports (mono_crash.*) are looked for.

cmake_minimum_required(VERSION 3.20)

set(snapshot ${BINARY}/tests/source-tree-before.txt)

function(list_source_tree out_var ok_var)
  find_program(GIT git)
  set(${ok_var} FALSE PARENT_SCOPE)
  if(NOT GIT)
    return()
  endif()
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --is-inside-work-tree
                  OUTPUT_VARIABLE inside OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT inside STREQUAL "true")
    return()
  endif()
  set(excludes ":(exclude)build")
  file(RELATIVE_PATH binary_in_source ${SOURCE} ${BINARY})
  if(NOT binary_in_source MATCHES "^\\.\\.")
    list(APPEND excludes ":(exclude)${binary_in_source}")
  endif()
  execute_process(COMMAND ${GIT} --no-optional-locks -C ${SOURCE} status --porcelain --ignored -- . ${excludes}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  list(REMOVE_ITEM lines "")
  set(${out_var} "${lines}" PARENT_SCOPE)
  set(${ok_var} TRUE PARENT_SCOPE)
endfunction()

list_source_tree(now is_checkout)

if(MODE STREQUAL "snapshot")
  file(REMOVE ${snapshot})
  if(is_checkout)
    string(REPLACE ";" "\n" text "${now}")
    file(WRITE ${snapshot} "${text}\n")
  endif()
  return()
endif()

if(NOT is_checkout OR NOT EXISTS ${snapshot})
  file(GLOB_RECURSE dumps LIST_DIRECTORIES false "${SOURCE}/mono_crash*")
  set(found)
  foreach(dump ${dumps})
    file(RELATIVE_PATH relative ${SOURCE} ${dump})
    if(NOT relative MATCHES "^(build[^/]*|\\.git)/")
      list(APPEND found ${relative})
    endif()
  endforeach()
  if(found)
    message(FATAL_ERROR "Runtime crash reports in the source tree: ${found}")
  endif()
  return()
endif()

file(STRINGS ${snapshot} before)
set(made)
foreach(line IN LISTS now)
  list(FIND before "${line}" at)
  if(at EQUAL -1)
    list(APPEND made "${line}")
  endif()
endforeach()
if(made)
  string(REPLACE ";" "\n  " text "${made}")
  message(FATAL_ERROR "The test run left these in the source tree (git status --porcelain --ignored):\n  ${text}")
endif()
