#pragma once
// The values of the built-in shader properties, which the device holds for
// the shader layer: property sheets write a tagged property ID's value here
// (indexed by the ID's low 30 bits) instead of into their own maps.

#include <cstdint>
#include <memory>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

enum
{
    kBuiltinVectorCount = 74,
    kBuiltinMatrixSlotCount = 12,
    kBuiltinTexEnvCount = 13,
    // Matrices GPU programs bind by name ("glstate_matrix_mvp", ...).
    kBuiltinGpuMatrixCount = 15,
};

// The built-in texture environments are the shader language's own: it keeps
// them in the device's block, so they live and die with the device, which
// holds them without knowing their type.
class BuiltinTexEnvStore
{
public:
    virtual ~BuiltinTexEnvStore() = default;
};

struct BuiltinShaderParams
{
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixSlotCount];
    // Made by the shader language when first asked for; null until then.
    std::unique_ptr<BuiltinTexEnvStore> texEnvs;
};

// Where a GPU program reads one of the 15 built-in matrices (-1 unbound);
// the two bytes are the program code's own.
struct BuiltinMatrixParamBinding
{
    int16_t location = -1;
    uint8_t a = 0;
    uint8_t b = 0;
};

// No texture environments yet, zero vectors and matrices, and x = 1 in the
// four light positions ("glstate_light0_position" to "..._light3_position").
void InitBuiltinShaderParams(BuiltinShaderParams& params);

// Names of the built-in tables by index (callers pass valid indices).
const char* GetBuiltinTexEnvName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinGpuMatrixName(int index);

// Stores the binding of the GPU-program matrix of that exact name; false
// for a name that is not one of the 15.
bool SetBuiltinMatrixParamBinding(BuiltinMatrixParamBinding bindings[kBuiltinGpuMatrixCount], const char* name,
                                  int location, uint8_t a, uint8_t b);
