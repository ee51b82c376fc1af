# nivex_add_game(<target> CONTENT <dir> SCRIPTS <dir>... [OUT <folder>]
#                [ASSEMBLIES <file>...] [DEPENDS <file-or-target>...])
#
# A game's data folder, built by the one command
#   nivex-game-data build CONTENT --scripts DIR... --out OUT [--assembly FILE...]
# as part of the build (target <target>, built by default). OUT defaults to
# the calling folder's build folder's "GameData"; <target>_DATA_FOLDER names
# it afterwards. Every *.cs below the SCRIPTS folders compiles into the
# data's Assembly-CSharp.dll; ASSEMBLIES are assemblies compiled elsewhere,
# copied in beside it. DEPENDS are what makes files in those folders
# (generated scripts, say).
function(nivex_add_game target)
  cmake_parse_arguments(PARSE_ARGV 1 GAME "" "CONTENT;OUT" "SCRIPTS;ASSEMBLIES;DEPENDS")
  if(NOT GAME_CONTENT)
    message(FATAL_ERROR "nivex_add_game(${target}): CONTENT <dir> is required")
  endif()
  if(NOT GAME_OUT)
    set(GAME_OUT ${CMAKE_CURRENT_BINARY_DIR}/GameData)
  endif()
  get_filename_component(GAME_CONTENT ${GAME_CONTENT} ABSOLUTE)
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${GAME_CONTENT}/*)
  set(arguments build ${GAME_CONTENT} --out ${GAME_OUT})
  set(script_files)
  foreach(folder ${GAME_SCRIPTS})
    get_filename_component(folder ${folder} ABSOLUTE)
    list(APPEND arguments --scripts ${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cs)
    list(APPEND script_files ${found})
  endforeach()
  foreach(assembly ${GAME_ASSEMBLIES})
    list(APPEND arguments --assembly ${assembly})
  endforeach()
  # What the builder copies in from beside itself: a class library or engine
  # assembly built anew builds the data again (their digests change).
  list(TRANSFORM NIVEX_MONO_CLASS_LIBRARIES PREPEND ${CMAKE_BINARY_DIR}/Data/Managed/ OUTPUT_VARIABLE libraries)
  set(outputs ${GAME_OUT}/mainData)
  if(GAME_SCRIPTS)
    list(APPEND outputs ${GAME_OUT}/Managed/Assembly-CSharp.dll)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${NIVEX_TOOL_LAUNCHER} $<TARGET_FILE:nivex-game-data> ${arguments}
    DEPENDS nivex-game-data ${content_files} ${script_files} ${GAME_ASSEMBLIES} ${GAME_DEPENDS}
            ${CMAKE_BINARY_DIR}/Data/Managed/NivexEngine.dll ${libraries}
            "${CMAKE_BINARY_DIR}/Data/nivex default resources" nivex_managed nivex_default_resources
    COMMENT "Building the data of ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${GAME_OUT}/mainData)
  set(${target}_DATA_FOLDER ${GAME_OUT} PARENT_SCOPE)
endfunction()
