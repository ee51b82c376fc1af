#pragma once
// A property sheet: the values of a material's (or the global, or a
// shader's default) shader properties by property ID, in four ordered maps:
// floats, vectors, matrices and textures. A texture entry owns its texture
// environment and points at its texel-size companion vector, which lives in
// this sheet's vectors or, for a built-in name, in the device's built-in
// vectors. Entries are never erased one by one, so those pointers stay valid
// for the sheet's life. Main thread only.

#include <map>
#include <memory>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Texture;

namespace Zelvik
{
class TexEnv;

class ShaderProperties
{
public:
    struct TextureEntry
    {
        std::unique_ptr<TexEnv> texEnv;
        // The texel-size companion, set when a texture is bound and cleared
        // by binding null: a vector of this sheet, or the tagged ID of a
        // built-in vector (read through the device at each write, so a
        // sheet that outlives the device never writes into a freed table).
        Vector4f* texelSize = nullptr;
        int builtinTexelSize = -1;
        bool HasTexelSize() const { return texelSize != nullptr || builtinTexelSize != -1; }
    };

    ShaderProperties();
    // Own environments copied from the source's (each joins its texture's
    // list), companions resolved again in this sheet.
    ShaderProperties(const ShaderProperties& other);
    ShaderProperties& operator=(const ShaderProperties&) = delete;
    // Unlinks every environment from its texture.
    ~ShaderProperties();

    // Readers never insert.
    float GetFloat(int id) const;
    // A shared all-zero vector when absent.
    const Vector4f& GetVector(int id) const;
    const Matrix4x4f* GetMatrix(int id) const;
    TexEnv* FindTexEnv(int id);
    const TexEnv* FindTexEnv(int id) const;
    const TextureEntry* FindTexture(int id) const;
    bool HasFloat(int id) const { return m_Floats.count(id) != 0; }
    bool HasVector(int id) const { return m_Vectors.count(id) != 0; }
    bool HasProperty(int id) const;

    void SetFloat(int id, float value) { m_Floats[id] = value; }
    void SetVector(int id, float x, float y, float z, float w) { m_Vectors[id] = Vector4f(x, y, z, w); }
    void SetVectorComponent(int id, int component, float value);
    void SetMatrix(int id, const Matrix4x4f& matrix) { m_Matrices[id] = matrix; }

    // A new entry has a fresh environment and no companion.
    TextureEntry& GetOrCreateTexEnv(int id);
    // Adopts an environment built elsewhere (a shader's declared default),
    // replacing the entry's.
    TexEnv& SetTexEnv(int id, const TexEnv& texEnv);
    // Binds a texture (null unbinds) and writes its size companion; a
    // texture whose dimension differs from the declared one is reported and
    // stays bound.
    TexEnv& SetTexture(int id, Texture* texture);
    // Binds with placement (offset, scale, pivot, rotation); null unbinds and
    // leaves the placement as it was.
    TexEnv& SetTextureWithTransform(int id, Texture* texture, float scaleX, float scaleY, float offsetX,
                                    float offsetY, float pivotX, float pivotY, float rotation);
    void SetTextureScale(int id, float x, float y);
    void SetTextureOffset(int id, float x, float y);
    // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetTextureScaleOffsetComponent(int id, int index, float value);
    void SetTextureRotation(int id, float degrees);

    // Floats and vectors of from blended towards to by t (absent in to: 0);
    // matrices and textures are not interpolated.
    void Lerp(const ShaderProperties& from, const ShaderProperties& to, float t);

    const std::map<int, float>& GetFloats() const { return m_Floats; }
    const std::map<int, Vector4f>& GetVectors() const { return m_Vectors; }
    const std::map<int, Matrix4x4f>& GetMatrices() const { return m_Matrices; }
    const std::map<int, TextureEntry>& GetTextures() const { return m_Textures; }

private:
    // Points the entry at the companion of texture property id: a built-in
    // vector or an entry of this sheet's vectors, made (1, 1, 0, 0) when new.
    void EnsureTexelSize(int id, TextureEntry& entry);
    static void WriteTexelSize(TextureEntry& entry, const float values[4]);
    void UnbindEntry(TextureEntry& entry);
    void FinishBind(int id, TextureEntry& entry, Texture& texture);

    std::map<int, float> m_Floats;
    std::map<int, Vector4f> m_Vectors;
    std::map<int, Matrix4x4f> m_Matrices;
    std::map<int, TextureEntry> m_Textures;
};
} // namespace Zelvik
