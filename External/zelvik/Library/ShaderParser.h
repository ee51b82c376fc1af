#pragma once
// The grammar of shader-description text: reads one complete description
// into a parsed shader, running each construct's action in input order, and
// stops at the first syntax error. Messages go to the caller's error set with
// the line the lexer has reached.

#include <cstddef>

namespace Zelvik
{
class ShaderErrors;
struct ParserShader;

// The platform filter keeps a platform-specific sub-program only when its
// platform string names the renderer kind given to the parse (0 "opengl",
// 1 "d3d9", 2 "d3d11", 3 "ps3", 6 "xbox360", 8 "gles"); kind 5 keeps none,
// kinds 4 and 7 keep all. This device is kind 7.
const int kRendererKindGLES11 = 7;

// Scopes (categories, subshaders, passes, material and fog blocks) nested
// deeper than this end the parse with "Parse error: memory exhausted". A
// table-driven parser with a stack of 10000 entries, five of them for each
// nested category, runs out at about 2000 nested categories; this limit is
// met well before, and far beyond what any real description nests.
const int kMaxParseNesting = 1000;

// The parsed shader (owned by the caller) or null when the parse failed; the
// error set receives every message either way. Any bytes are accepted: text
// after a zero byte is not read.
ParserShader* ParseShaderText(const char* text, size_t length, int rendererKind, ShaderErrors& errors);
} // namespace Zelvik
