#pragma once
// The managed runtime for the data tools: started over a "Managed" folder
// (its class libraries and the built assemblies) the way the managed test
// host starts it, with a script manager that loads the given assemblies (as
// the player's does, all but the second entry, which may be a placeholder).

#include <string>
#include <vector>

class MonoManager;

// Null, with the reason in error, when dataFolder/Managed lacks the engine
// assembly, the runtime does not start or an assembly does not load.
// dataFolder becomes the base directory the assemblies are found from.
MonoManager* StartManagedToolRuntime(const std::string& dataFolder, const std::vector<std::string>& assemblies,
                                     std::string& error);
// Deletes the script manager and stops the runtime.
void StopManagedToolRuntime(MonoManager* manager);
