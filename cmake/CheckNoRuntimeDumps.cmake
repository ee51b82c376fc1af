# Fails when a runtime crash report (mono_crash.*) lies anywhere in the source
# tree outside build folders. Run after every other test:
#   cmake -DSOURCE=<source dir> -P CheckNoRuntimeDumps.cmake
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
