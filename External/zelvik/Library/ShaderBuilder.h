#pragma once
// Turns a parsed shader description into a runtime shader: the default
// properties, the subshaders with their passes, UsePass references to other
// shaders' passes, the fallback and the dependencies. Messages go into the
// caller's error set; nothing is thrown, and what cannot be built is dropped.

#include <cstddef>
#include <vector>

namespace Zelvik
{
class IntShader;
class Pass;
class ShaderErrors;
class SubShader;
struct ParserPass;
struct ParserShader;
struct ParserSubShader;

// Parses with the device's renderer kind and builds; parsed receives the
// parsed shader (the caller deletes it) even when building fails. Null after
// a parse error, an "#error" or any other error of the parse, and when no
// subshader can run (warning "No subshaders can run on this graphics card"
// unless the description says Fallback Off).
IntShader* ParseAndBuildShader(const char* text, size_t length, ParserShader*& parsed, ShaderErrors& errors);
IntShader* BuildIntShader(const ParserShader& parsed, ShaderErrors& errors);
// Null when a UsePass of the subshader found nothing.
SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<int>& referencedShaders,
                          ShaderErrors& errors);
// A new pass with one reference, the caller's.
Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors);
} // namespace Zelvik
