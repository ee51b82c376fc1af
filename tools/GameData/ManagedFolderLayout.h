#pragma once
// What a data folder's "Managed" folder holds, laid out by the builder: the
// runtime's class libraries, the engine assembly and the runtime's configs
// (mono/config, Nivex.config), all found beside the builder in the build
// tree, then the game's Assembly-CSharp.dll and any further assembly.
// The built-in resources file is found beside the builder too.

#include <string>
#include <vector>

#include "tools/GameData/Jsonc.h"

// Where the builder looks for the engine's managed folder and the built-in
// resources: beside its own executable in the build tree.
std::string EngineManagedFolderBesideBuilder();
std::string BuiltinResourcesBesideBuilder();

// Copies the runtime's files into managedFolder (which is made); false with
// one line naming what is missing where.
bool LayOutEngineFiles(const std::string& managedFolder, std::vector<std::string>& errors);

// A name (from the Managed folder) of the layout's: an assembly or its debug
// symbols, or one of the runtime's configs.
bool IsManagedLayoutFileName(const std::string& name);

// Copies the layout's files of a data folder's Managed folder built before
// (its digest list aside, which the build writes anew) into managedFolder.
bool CopyBuiltManagedFolder(const std::string& builtFolder, const std::string& managedFolder,
                            std::vector<std::string>& errors);

// Copies an assembly compiled elsewhere ("Assembly-NAME.dll") into the folder.
bool AddFurtherAssembly(const std::string& assembly, const std::string& managedFolder,
                        std::vector<std::string>& errors);

// The assemblies the player loads, from what the folder holds: the engine's,
// a placeholder at index 1 (the script manager never opens that entry),
// Assembly-CSharp.dll, then every other Assembly-*.dll by name.
std::vector<std::string> ScriptAssemblyList(const std::string& managedFolder);

// global "assemblies" given: every entry but the placeholder is a file of the
// folder, and the placeholder hides none. Left out: the folder's list is
// written in. False with one line per fault.
bool SettleAssemblyList(Description& global, const std::string& managedFolder, std::vector<std::string>& errors);
