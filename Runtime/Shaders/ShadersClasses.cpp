#include "Runtime/Shaders/ShadersClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(Material)
IMPLEMENT_OBJECT_CLASS(Shader)
IMPLEMENT_OBJECT_CLASS(ScriptMapper)
IMPLEMENT_OBJECT_CLASS(CGProgram)

void RegisterShadersClasses()
{
    Material::RegisterClassStub();
    Shader::RegisterClassStub();
    ScriptMapper::RegisterClassStub();
    CGProgram::RegisterClassStub();
}
