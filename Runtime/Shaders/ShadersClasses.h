#pragma once
// The classes of materials and shaders, registered with their class IDs and
// places in the class tree.

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

void RegisterShadersClasses();
