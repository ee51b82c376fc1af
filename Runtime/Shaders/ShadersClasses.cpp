/*
 * Registers the material and shader classes, then stores two teardown functions in the
 * level-loading hooks, through which the materials' device resources and the shader library can be
 * released later.
 */
#include "Runtime/Shaders/ShadersClasses.h"

#include <vector>

#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Shaders/ShaderSystem.h"

namespace
{
void ReleaseAllMaterialResources()
{
    // The list is complete before the first release begins.
    std::vector<Object*> materials;
    Object::FindObjectsOfClassID(Material::kClassID, &materials);
    for (Object* material : materials)
        ReleaseMaterialResources(*material);
}
} // namespace

void RegisterShadersClasses()
{
    Material::RegisterClassStub();
    Shader::RegisterClassStub();
    ScriptMapper::RegisterClassStub();
    CGProgram::RegisterClassStub();

    // The shader system and the materials' device resources go at quit.
    LevelLoadingHooks& level = GetLevelLoadingHooks();
    level.releaseAllMaterialResources = &ReleaseAllMaterialResources;
    level.releaseShaderSystem = &ReleaseShaderSystem;
}
