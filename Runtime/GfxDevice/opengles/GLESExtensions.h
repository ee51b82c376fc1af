#pragma once
// The context's extensions as the engine sees them: the GL_EXTENSIONS
// string, queried once and kept, less what the device profile masks and less
// the extensions a probe finds broken: "GL_EXT_texture_compression_dxt1"
// when an upload of one DXT1 block fails (Mesa advertises it and has been
// seen to refuse the upload) and "GL_OES_vertex_array_object" when a vertex
// array object cannot be made and bound (Mesa's OpenGL ES 1.1 advertises it
// and answers every call with GL_INVALID_OPERATION).

#include <string>

// Queries and keeps the string for the current context; false when GL
// answers null (every extension then reads as absent).
bool ReadGLExtensions();
// True when name is a whole space-delimited word of the kept string (read on
// first use); false for an empty name or one holding a space.
bool QueryGLExtension(const char* name);
// The kept string.
const std::string& GetGLExtensions();
// Forgets the kept string (a new context).
void ForgetGLExtensions();

// Whether the current context accepts one 4 x 4 DXT1 block. Uses a texture
// name from GL: only before the device hands out names.
bool ProbeDXT1Upload();

// Whether the current context makes and binds a vertex array object.
bool ProbeVertexArrayObjects();

// Whole-word match of name in a space-separated list.
bool HasExtensionWord(const std::string& extensions, const char* name);
