# Builds the game's content twice into WORK/a and WORK/b, as the build does
# (its scripts compiled each time), and fails unless every data file of the
# two holds the same bytes.
# Usage: cmake -DTOOL=... -DCONTENT=... -DSCRIPTS=... -DGENERATED=... -DASSEMBLY=... -DWORK=...
#              -P CheckGameDataReproducible.cmake
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  execute_process(COMMAND ${TOOL} build ${CONTENT} --out ${WORK}/${run} --scripts ${SCRIPTS} --scripts ${GENERATED}
                          --assembly ${ASSEMBLY}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "build ${run} failed (${status}):\n${output}")
  endif()
endforeach()
file(GLOB files RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH files count)
if(count LESS 3)
  message(FATAL_ERROR "the build wrote only: ${files}")
endif()
foreach(name ${files})
  if(NOT IS_DIRECTORY ${WORK}/a/${name})
    file(SHA256 ${WORK}/a/${name} first)
    if(NOT EXISTS ${WORK}/b/${name})
      message(FATAL_ERROR "${name} is missing from the second build")
    endif()
    file(SHA256 ${WORK}/b/${name} second)
    if(NOT first STREQUAL second)
      message(FATAL_ERROR "${name} differs between two builds")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${count} files, byte-identical")
