#pragma once
// Writes the default GUI skin of tools/lib/DefaultSkin.h into the built-in
// resources: its images as textures and the skin as a script object of the
// engine's GUISkin class. The skin's bytes come from the engine's own
// script-field writer, so they follow the reader's walk of the class in the
// engine assembly the managed runtime runs.

#include <string>

class MonoManager;
class SerializedFileWriter;

// Starts the managed runtime over the "Managed" folder of dataFolder (its
// class libraries and the built NivexEngine.dll) the way the managed test
// host does, with a script manager that loads the engine assembly alone.
// Null, with the reason in error, when it does not start.
MonoManager* StartEngineAssemblyRuntime(const std::string& dataFolder, std::string& error);

// Adds the 26 images at their built-in IDs, the script asset "GUISkin" and
// the skin object; false, with the reason in error, when one cannot be made
// or written.
bool AddDefaultSkinResources(SerializedFileWriter& writer, MonoManager& manager, std::string& error);
