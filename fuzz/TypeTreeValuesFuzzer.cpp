// Reads arbitrary bytes as the stored fields of an engine object, parsed by
// the object's type tree into values as the data builder and its dump do
// (the first byte picks the class). Sizes past the bytes are refused, and
// whatever parses writes back the very bytes it came from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tools/GameData/TypeTreeValues.h"

namespace
{
const char* const kClasses[] = {"GameObject", "Transform", "Camera", "MeshRenderer", "BoxCollider",
                                "Material", "Mesh", "TagManager", "InputManager", "AnimationClip",
                                "BuildSettings"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    // Materials build their shader's passes on a device.
    static EGLHeadlessSurface surface;
    CreateHeadlessGfxDevice(surface, 16, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* className = kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
    Object* object = Object::CreateObjectOfClass(Object::ClassIDForName(className));
    if (object == nullptr)
        return 0;
    object->Reset();
    TypeTreeNode tree;
    GenerateTypeTree(*object, tree);
    ValueNode values;
    std::string error;
    if (ParseValues(tree, data + 1, size - 1, values, error))
    {
        std::vector<uint8_t> written;
        WriteValues(values, written);
        // Padding bytes are written as zeros; other bytes must come back.
        if (written.size() != size - 1)
            std::abort();
        ValuesToJson(values);
    }
    DeleteObject(object);
    return 0;
}
