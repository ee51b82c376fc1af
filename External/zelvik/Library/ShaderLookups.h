#pragma once
// Values of shader properties looked up through a property set P with the
// global property set as fallback. IDs tagged as built-in parameters read
// the device's built-in tables by their low 30 bits, and each lookup takes
// only the tag of its own kind (01 vector, 10 matrix, 11 texture): a
// tagged ID of another kind, or past its table, counts as not found, so
// shader text can never steer a read outside the device's tables.

#include "External/zelvik/Library/ShaderValues.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

struct BuiltinShaderParams;

namespace Zelvik
{
class ShaderProperties;
class TexEnv;

// The device's built-in parameter block; null while no device exists.
BuiltinShaderParams* GetBuiltinParamsIfExists();
// The device's built-in environment at that table index (see
// GetBuiltinTexEnvName); null past the table or without a device.
TexEnv* GetBuiltinTexEnvAt(int index);
// The built-in vector, matrix or environment a tagged ID of that kind
// names; null for any other ID or without a device.
Vector4f* GetBuiltinVector(int id);
Matrix4x4f* GetBuiltinMatrix(int id);
TexEnv* GetBuiltinTexEnv(int id);
// Tagged as a built-in parameter of any kind.
inline bool IsTaggedID(int id)
{
    return id != -1 && unsigned(id) > 0x3FFFFFFFu;
}

float GetFloat(const ShaderProperties* props, int id);
Vector4f GetVector(const ShaderProperties* props, int id);
const Matrix4x4f& GetMatrix(const ShaderProperties* props, int id);

struct TexEnvInfo
{
    int dimension;
    int texGen;
};
// (-1, -1) when the environment exists nowhere.
TexEnvInfo GetTexEnvInfo(const ShaderProperties* props, int id);

float Resolve(const FloatValue& value, const ShaderProperties* props);
Vector4f Resolve(const VectorValue& value, const ShaderProperties* props);

// The environment a stage of dimension D shows (D 5 fits any): the built-in
// one, P's, the one of P's default-texture property, the global set's, else
// the library's default for D. Never null.
TexEnv* FindTexEnv(const ShaderProperties* props, int id, int dimension);
} // namespace Zelvik
