#pragma once
// Writes the default GUI skin of tools/lib/DefaultSkin.h into the built-in
// resources: its images as textures and the skin as a script object of the
// engine's GUISkin class. The skin's bytes come from the engine's own
// script-field writer, so they follow the reader's walk of the class in the
// engine assembly the managed runtime runs.

#include <string>

class MonoManager;
class SerializedFileWriter;

// Adds the 26 images at their built-in IDs, the script asset "GUISkin" and
// the skin object; false, with the reason in error, when one cannot be made
// or written.
bool AddDefaultSkinResources(SerializedFileWriter& writer, MonoManager& manager, std::string& error);
