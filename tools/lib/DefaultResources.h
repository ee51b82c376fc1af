#pragma once
// The built-in resources file "nivex default resources": the primitive meshes,
// the default shaders and the default material, written by the one builder
// of its contents. The shaders are built while they are added, so a graphics
// device must exist.

#include <string>

// Writes the file into folder; false when any part cannot be written.
bool WriteDefaultResources(const std::string& folder);
