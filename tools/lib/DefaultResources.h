#pragma once
// The built-in resources file "nivex default resources": the primitive meshes,
// the default shaders and the default material, written by the one builder
// of its contents. The shaders are built while they are added, so a graphics
// device must exist.

#include <functional>
#include <string>

class SerializedFileWriter;

// Writes the file into folder; false when any part cannot be written.
// addMore adds the parts built by tools outside this library (the built-in
// font, baked by the resource generator); its failure writes nothing.
bool WriteDefaultResources(const std::string& folder,
                           const std::function<bool(SerializedFileWriter&)>& addMore = nullptr);
