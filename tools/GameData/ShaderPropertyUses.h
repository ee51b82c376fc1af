#pragma once
// The properties a shader text names in its passes (a colour, a texture
// stage's texture, matrix and constant colour, a program's parameters)
// that its Properties block does not declare. Such a name is read from the
// global properties scripts set, so it builds; but one a letter or two
// from a declared name is most likely that name misspelt, and the build
// warns of it with the name meant.

#include <string>
#include <vector>

namespace Zelvik
{
struct ParserShader;
}

// "shaders/Glow.shader:3: warning: _Colr is no property of the shader; did
// you mean _Color? (...)" for each such name, once, at the line that first
// names it.
std::vector<std::string> NearUndeclaredPropertyWarnings(const Zelvik::ParserShader& shader, const std::string& text,
                                                       const std::string& where);
