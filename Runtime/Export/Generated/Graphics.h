#pragma once
// The records Graphics.DrawMesh and DrawTexture pass by reference, as the
// managed runtime lays them out on this target: references are 8 bytes, so
// every field after the four references sits 16 bytes further than on a
// 32-bit runtime. The script manager compares these layouts with the
// managed records when the engine assembly loads.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ManagedRecordLayout.h"
#include "Runtime/Mono/MonoTypes.h"

struct DrawMeshTRArgumentsNative
{
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int32_t layer;
    int32_t submeshIndex;
    Quaternionf rotation;
    Vector3f position;
};

struct DrawMeshMatrixArgumentsNative
{
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int32_t layer;
    int32_t submeshIndex;
    Matrix4x4f matrix;
};

struct DrawTextureArgumentsNative
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};

// The three records, in the order above.
const ManagedRecordLayout* GetDrawingArgumentLayouts(int* count);
