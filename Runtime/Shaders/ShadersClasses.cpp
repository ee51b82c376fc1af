#include "Runtime/Shaders/ShadersClasses.h"

void RegisterShadersClasses()
{
    Material::RegisterClassStub();
    Shader::RegisterClassStub();
    ScriptMapper::RegisterClassStub();
    CGProgram::RegisterClassStub();
}
