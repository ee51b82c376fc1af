#pragma once
// GPU programs of a pass: one Program per program kind, holding the
// sub-programs (one compiled text per platform and keyword combination) the
// device accepted, and the shared cache of GPU programs by text. This device
// runs no GPU program: every program built here ends up not valid, and the
// passes that declare one are unsupported, while all records exist in full
// for the parser, the builder and the support tests.

#include <cstdint>
#include <string>
#include <vector>

#include "External/zelvik/Library/ParserShader.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Zelvik
{
class ShaderErrors;
class ShaderProperties;

// A program made for a device that runs programs; none is made here.
struct GpuProgram
{
    std::string text; // its cache entry
    int refCount = 1;
    bool failed = false;
};
// Drops one reference; the last removes the cache entry and the program.
void ReleaseGpuProgram(GpuProgram* program);

// The built-in matrices a program can bind, in slot order.
enum
{
    kBuiltinProgramMatrixCount = 15,
};
extern const char* const kBuiltinProgramMatrixNames[kBuiltinProgramMatrixCount];

class SubProgram
{
public:
    struct ValueParam
    {
        int index;
        int nameID;
        int dimension; // 1 float, 4 vector
    };
    struct MatrixParam
    {
        int index;
        int nameID;
        int rows;
        int columns;
    };
    struct TextureParam
    {
        int index;
        int nameID;
        int dimension;
    };
    struct ScaleOffsetBinding
    {
        int paramIndex;
        int textureID;
    };
    struct BuiltinMatrixBinding
    {
        int16_t index = -1; // -1 free
        uint8_t rows = 0;
        uint8_t columns = 0;
    };

    // Empty lists, free built-in slots; the GPU program comes from the cache.
    SubProgram(const std::string& text, ShaderErrors& errors);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // A four-component parameter named "<texture>_ST" also binds the scale
    // and offset of that texture.
    void AddValueParam(int index, int dimension, const std::string& name);
    // A built-in matrix name fills its slot and nothing else.
    void AddMatrixParam(int index, const std::string& name, int rows, int columns);
    void AddTextureParam(int index, const std::string& name, int dimension);

    const std::vector<ValueParam>& GetValueParams() const { return m_ValueParams; }
    const std::vector<MatrixParam>& GetMatrixParams() const { return m_MatrixParams; }
    const std::vector<TextureParam>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<ScaleOffsetBinding>& GetScaleOffsetBindings() const { return m_ScaleOffsets; }
    const BuiltinMatrixBinding& GetBuiltinMatrixBinding(int slot) const { return m_BuiltinMatrices[slot]; }
    int GetParamDataSize() const { return m_ParamDataSize; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }

private:
    std::vector<ValueParam> m_ValueParams;
    std::vector<MatrixParam> m_MatrixParams;
    std::vector<TextureParam> m_TextureParams;
    std::vector<ScaleOffsetBinding> m_ScaleOffsets;
    BuiltinMatrixBinding m_BuiltinMatrices[kBuiltinProgramMatrixCount];
    int m_ParamDataSize = 0;
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
};

class Program
{
public:
    // Room for capacity sub-programs; one reference, the creator's.
    explicit Program(int capacity);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Takes the sub-program: kept when it has a GPU program and the device
    // runs programs, destroyed otherwise (the program is then rejected).
    void AddSubProgram(SubProgram* subProgram, ShaderKeywordSet keywords);
    // At least one sub-program was offered and none was rejected.
    bool IsValid() const { return m_HasSubPrograms && !m_Rejected; }
    void UpdateShadowKeywordUse();
    // Merges every accepted sub-program's channel bindings into the pass's.
    void MergeChannels(ChannelAssigns& passChannels);
    // For a fragment program without a vertex program: binds texture
    // coordinates for each texture parameter as a fixed-function stage of
    // that index would, by its environment's texgen mode in P.
    void AddFragmentTextureChannels(ChannelAssigns& passChannels, const ShaderProperties* props) const;

    void Retain() { ++m_RefCount; }
    // Destroys the program with its sub-programs at the last release.
    void Release();

    int GetSubProgramCount() const { return int(m_SubPrograms.size()); }
    SubProgram* GetSubProgram(int i) const { return m_SubPrograms[i]; }
    ShaderKeywordSet GetKeywords(int i) const { return m_Keywords[i]; }
    bool HasSubPrograms() const { return m_HasSubPrograms; }
    bool IsRejected() const { return m_Rejected; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    int GetRefCount() const { return m_RefCount; }

private:
    ~Program();

    int m_RefCount = 1;
    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_Keywords;
    bool m_HasSubPrograms = false;
    bool m_Rejected = false;
    bool m_UsesShadowKeywords = false;
};

// True for every program text of a recognised kind (OpenGL programs, the
// retired "!!ATIfs1.0", the other platforms' programs).
bool IsProgramTextSkipped(const std::string& text);
// The cached GPU program of text (null on this device); a new text is
// classified and its errors added with line -1.
GpuProgram* CreateGpuProgram(const std::string& text, ShaderErrors& errors);
// Number of texts in the GPU program cache.
size_t GetGpuProgramCacheSize();

// Null for a skipped text.
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors);
// A new program (one reference, the caller's) offered every parsed sub-program.
Program* BuildProgram(const ParserSubProgramList& parsed, ShaderErrors& errors);

// The texture coordinates texture stage (or fragment-program texture) stage
// needs for its environment's texgen mode: the normal for the sphere and
// cube modes, nothing for object linear, else the first coordinate set.
void BindStageCoordinates(ChannelAssigns& channels, int stage, int texGen);

// Number of set bits.
int CountBitsSet(uint32_t value);
} // namespace Zelvik
