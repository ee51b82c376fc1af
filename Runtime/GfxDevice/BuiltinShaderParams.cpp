/*
 * Gives the device's block of built-in shader values its defaults, turns built-in indices into
 * names and records where a GPU program reads its built-in matrices. Texture, vector and matrix
 * slot names are not kept here: the index is joined with the tag of its kind into a property ID,
 * and FastPropertyName looks the name up. The GPU-program matrices have a table of their own,
 * whose order also indexes the caller's binding array.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
const char* const kGpuMatrixNames[kBuiltinGpuMatrixCount] = {
    "glstate_matrix_mvp",        "glstate_matrix_modelview0",
    "_Object2World",             "glstate_matrix_projection",
    "_World2Object",             "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0",
    "glstate_matrix_texture1",   "glstate_matrix_texture2",
    "glstate_matrix_texture3",   "glstate_matrix_texture4",
    "glstate_matrix_texture5",   "glstate_matrix_texture6",
    "glstate_matrix_texture7",
};

// The second spellings of matrix slots 2..5 (names 12..15 of the table).
const char* const kMatrixSecondSpellings[4] = {
    "nivex_World2Shadow", "nivex_World2Shadow1", "nivex_World2Shadow2", "nivex_World2Shadow3"};

const char* TaggedName(unsigned tag, int index)
{
    // Writing the index directly skips Init, so asking for a name interns nothing. Vector 4
    // becomes ID 0x40000004, which reads back as "glstate_light0_position".
    FastPropertyName name;
    name.index = int(tag | unsigned(index));
    return name.GetName();
}
} // namespace

void InitBuiltinShaderParams(BuiltinShaderParams& params)
{
    params.texEnvs.reset();
    for (Vector4f& vector : params.vectors)
        vector = Vector4f();
    for (Matrix4x4f& matrix : params.matrices)
        matrix.SetZero();
    // "glstate_light0_position" .. "glstate_light3_position".
    for (int light = 0; light < 4; ++light)
        params.vectors[4 + light].x = 1.0f;
}

const char* GetBuiltinTexEnvName(int index)
{
    return TaggedName(FastPropertyName::kTagTexEnv, index);
}

const char* GetBuiltinVectorName(int index)
{
    return TaggedName(FastPropertyName::kTagVector, index);
}

const char* GetBuiltinMatrixName(int index)
{
    // Indices 12..15 lie past the slots: 13 picks entry 1, "nivex_World2Shadow1", the second name
    // of slot 3.
    if (index >= kBuiltinMatrixSlotCount)
        return kMatrixSecondSpellings[index - kBuiltinMatrixSlotCount];
    return TaggedName(FastPropertyName::kTagMatrix, index);
}

const char* GetBuiltinGpuMatrixName(int index)
{
    return kGpuMatrixNames[index];
}

bool SetBuiltinMatrixParamBinding(BuiltinMatrixParamBinding bindings[kBuiltinGpuMatrixCount], const char* name,
                                  int location, uint8_t a, uint8_t b)
{
    for (int i = 0; i < kBuiltinGpuMatrixCount; ++i)
    {
        // The match is exact and case-sensitive; without one, the bindings stay as they were.
        if (std::strcmp(kGpuMatrixNames[i], name) != 0)
            continue;
        bindings[i].location = int16_t(location);
        bindings[i].a = a;
        bindings[i].b = b;
        return true;
    }
    return false;
}
