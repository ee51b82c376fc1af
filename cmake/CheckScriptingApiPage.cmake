# Writes the scripting API page from the built engine assembly into WORK and
# fails, showing the difference, unless docs/SCRIPTING-API.md holds the same.
# Usage: cmake -DMONO=... -DTOOL=... -DASSEMBLY=... -DSOURCE=... -DWORK=... -P CheckScriptingApiPage.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${MONO} ${TOOL} ${ASSEMBLY} ${SOURCE} ${WORK}/SCRIPTING-API.md
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the page's writer failed (${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/docs/SCRIPTING-API.md ${WORK}/SCRIPTING-API.md
                RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff -u ${SOURCE}/docs/SCRIPTING-API.md ${WORK}/SCRIPTING-API.md OUTPUT_VARIABLE difference)
  string(SUBSTRING "${difference}" 0 6000 difference)
  message(FATAL_ERROR "docs/SCRIPTING-API.md is not what tools/ScriptingApiDoc writes from the built "
                      "NivexEngine.dll: write it anew with `cmake --build build --target scripting_api_page`.\n"
                      "${difference}")
endif()
message(STATUS "docs/SCRIPTING-API.md matches the built NivexEngine.dll")
