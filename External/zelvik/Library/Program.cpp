/*
 * Turns parsed program texts into the sub-programs of a pass and records the parameters, matrices,
 * textures and channels they declare. BuildProgram sends each parsed entry through
 * BuildSubProgram, which drops texts of a recognised kind and wraps the rest, and AddSubProgram
 * then keeps or rejects what comes out. SubProgram objects share GPU programs through one cache
 * keyed by the full text: construction goes through CreateGpuProgram and destruction gives the
 * reference back through ReleaseGpuProgram. The channel functions run later, once the accepted
 * sub-programs are known.
 */
#include "External/zelvik/Library/Program.h"

#include <cstring>
#include <map>

#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramSupport.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
const char* const kBuiltinProgramMatrixNames[kBuiltinProgramMatrixCount] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "glstate_matrix_projection",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
};

namespace
{
// Bytes a parameter adds to m_ParamDataSize, whatever its dimension: a single float costs the same
// 16 as a vector. One value, one ordinary matrix and one texture give 16 + 64 + 96 = 176.
const int kValueParamBytes = 16;
const int kMatrixParamBytes = 64;
const int kTextureParamBytes = 96;

typedef std::map<std::string, GpuProgram*> GpuProgramCache;
GpuProgramCache& GetCache()
{
    // Built on first use, so a call made during static initialisation still finds a constructed
    // map.
    static GpuProgramCache cache;
    return cache;
}

const char* const kRecognisedPrefixes[] = {
    "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",     "!!GLES",
    "!!ATIfs1.0", "vs_1_1",         "vs_2_0",     "vs_3_0",         "ps_2_0",     "ps_3_0",
    "vs_dx11",    "ps_dx11",        "vs_360",     "ps_360",         "sce_vp_rsx", "sce_fp_rsx",
};
const char* const kRetiredPrefix = "!!ATIfs1.0";

// Gives the integer id that the shader builder also uses as the key for default properties, so a
// parameter finds its property without comparing strings.
int InternName(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id.index;
}
} // namespace

bool IsProgramTextSkipped(const std::string& text)
{
    for (const char* prefix : kRecognisedPrefixes)
    {
        if (StartsWith(text.c_str(), prefix))
        {
            if (prefix == kRetiredPrefix)
                ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
            return true;
        }
    }
    return false;
}

GpuProgram* CreateGpuProgram(const std::string& text, ShaderErrors& errors)
{
    GpuProgramCache& cache = GetCache();
    // One emplace both looks the text up and claims it. When the text is already there, nothing is
    // inserted and it is not classified again, so its messages go only to the error set of the
    // call that added the entry.
    std::pair<GpuProgramCache::iterator, bool> entry = cache.emplace(text, nullptr);
    if (!entry.second)
    {
        if (entry.first->second != nullptr)
            ++entry.first->second->refCount;
        return entry.first->second;
    }
    bool recognised = false;
    for (const char* prefix : kRecognisedPrefixes)
        recognised = recognised || StartsWith(text.c_str(), prefix);
    if (recognised)
    {
        if (StartsWith(text.c_str(), kRetiredPrefix))
            ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
    }
    else if (StartsWith(text.c_str(), "!!error"))
    {
        // Reported on the console only; the caller's error set gets no entry for such a text.
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
    }
    else if (text.empty())
    {
        errors.Add("Empty program string", -1, false);
    }
    else
    {
        // substr stops at the end of the text, so one shorter than ten characters is quoted whole.
        errors.Add("Unrecognized program string: " + text.substr(0, 10) + " ...", -1, false);
    }
    // This device makes no GPU program: the entry stays null.
    return nullptr;
}

void ReleaseGpuProgram(GpuProgram* program)
{
    if (program == nullptr || --program->refCount > 0)
        return;
    // The entry is found by the program's own text, so it must be erased before the delete
    // destroys that string.
    GetCache().erase(program->text);
    delete program;
}

size_t GetGpuProgramCacheSize()
{
    return GetCache().size();
}

SubProgram::SubProgram(const std::string& text, ShaderErrors& errors)
{
    m_GpuProgram = CreateGpuProgram(text, errors);
}

SubProgram::~SubProgram()
{
    ReleaseGpuProgram(m_GpuProgram);
}

void SubProgram::AddValueParam(int index, int dimension, const std::string& name)
{
    // "_MainTex_ST" has 11 characters, so the first 8, "_MainTex", name the texture. The length
    // test keeps a bare "_ST" from binding an empty name. The parameter is still stored as an
    // ordinary value below.
    if (dimension == 4 && name.size() > 3 && name.compare(name.size() - 3, 3, "_ST") == 0)
        m_ScaleOffsets.push_back(ScaleOffsetBinding{index, InternName(name.substr(0, name.size() - 3))});
    m_ValueParams.push_back(ValueParam{index, InternName(name), dimension});
    m_ParamDataSize += kValueParamBytes;
}

void SubProgram::AddMatrixParam(int index, const std::string& name, int rows, int columns)
{
    for (int slot = 0; slot < kBuiltinProgramMatrixCount; ++slot)
    {
        // A built-in matrix returns early and adds nothing to m_ParamDataSize. Declaring the same
        // name twice overwrites the slot, so the last index and size win.
        if (name == kBuiltinProgramMatrixNames[slot])
        {
            BuiltinMatrixBinding& binding = m_BuiltinMatrices[slot];
            binding.index = int16_t(index);
            binding.rows = uint8_t(rows);
            binding.columns = uint8_t(columns);
            return;
        }
    }
    m_MatrixParams.push_back(MatrixParam{index, InternName(name), rows, columns});
    m_ParamDataSize += kMatrixParamBytes;
}

void SubProgram::AddTextureParam(int index, const std::string& name, int dimension)
{
    m_TextureParams.push_back(TextureParam{index, InternName(name), dimension});
    m_ParamDataSize += kTextureParamBytes;
}

Program::Program(int capacity)
{
    // A negative capacity cast to size_t would become a huge reservation, so only positive values
    // are used. This reserves room and adds no entries.
    if (capacity > 0)
    {
        m_SubPrograms.reserve(size_t(capacity));
        m_Keywords.reserve(size_t(capacity));
    }
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        delete subProgram;
}

void Program::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

void Program::AddSubProgram(SubProgram* subProgram, ShaderKeywordSet keywords)
{
    // BuildSubProgram returns null for a skipped text. It leaves both flags alone, so a program
    // offered nothing else is not rejected, yet not valid either.
    if (subProgram == nullptr)
        return;
    m_HasSubPrograms = true;
    if (subProgram->GetGpuProgram() != nullptr && CanUseGpuPrograms())
    {
        // The two vectors run in parallel: index i in one belongs to index i in the other, so they
        // must grow together.
        m_SubPrograms.push_back(subProgram);
        m_Keywords.push_back(keywords);
        return;
    }
    // Rejection is permanent: one refused sub-program makes the whole program invalid, even if
    // others were accepted before or after it.
    m_Rejected = true;
    delete subProgram;
}

void Program::UpdateShadowKeywordUse()
{
    // Not kept between calls: keyword numbers start again when the library
    // restarts.
    const int shadowKeywords[3] = {ShaderKeywords::FindOrAdd("SHADOWS_DEPTH"),
                                   ShaderKeywords::FindOrAdd("SHADOWS_CUBE"),
                                   ShaderKeywords::FindOrAdd("SHADOWS_SCREEN")};
    ShaderKeywordSet mask = 0;
    for (int keyword : shadowKeywords)
    {
        // Shifting a 32-bit value by a negative count or by 32 or more is undefined, so keywords
        // outside 0 to 31 are left out of the mask. Numbers 4, 5 and 6 would give 0x70, and a
        // sub-program with keywords 0x21 would match through bit 5.
        if (keyword >= 0 && keyword < 32)
            mask |= 1u << keyword;
    }
    m_UsesShadowKeywords = false;
    for (ShaderKeywordSet keywords : m_Keywords)
        m_UsesShadowKeywords = m_UsesShadowKeywords || (keywords & mask) != 0;
}

void BindStageCoordinates(ChannelAssigns& channels, int stage, int texGen)
{
    // By default the mesh's first coordinate set feeds the component for this stage: stage 2 binds
    // to kVertexCompTexCoord0 + 2, which relies on those components being consecutive.
    switch (texGen)
    {
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal: channels.Bind(kShaderChannelNormal, kVertexCompNormal); break;
    case kTexGenObject: break;
    default: channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + stage); break;
    }
}

void Program::MergeChannels(ChannelAssigns& passChannels)
{
    // GPU programs report no bindings of their own on this device.
    for (SubProgram* subProgram : m_SubPrograms)
        passChannels.MergeFrom(subProgram->GetChannels());
}

void Program::AddFragmentTextureChannels(ChannelAssigns& passChannels, const ShaderProperties* props) const
{
    for (const SubProgram* subProgram : m_SubPrograms)
    {
        const std::vector<SubProgram::TextureParam>& textures = subProgram->GetTextureParams();
        for (size_t i = 0; i < textures.size(); ++i)
        {
            // The stage is the texture's position in the list, not its index field; nameID only
            // selects the environment whose texgen mode is used.
            BindStageCoordinates(passChannels, int(i), GetTexEnvInfo(props, textures[i].nameID).texGen);
        }
    }
}

SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors)
{
    // Tested before anything is allocated, so a skipped text never enters the GPU program cache
    // from here.
    if (IsProgramTextSkipped(parsed.programText))
        return nullptr;
    SubProgram* subProgram = new SubProgram(parsed.programText, errors);
    // The parsed bindings are used only when the sub-program has no targets of its own. The direct
    // flag is derived from the bindings, so it is recalculated after the copy.
    if (subProgram->GetChannels().GetTargetMap() == 0)
    {
        subProgram->GetChannels() = parsed.channels;
        subProgram->GetChannels().RecalculateIsDirect();
    }
    for (const ParserValueParam& param : parsed.valueParams)
        subProgram->AddValueParam(param.index, param.dimension, param.name);
    for (const ParserMatrixParam& param : parsed.matrixParams)
        subProgram->AddMatrixParam(param.index, param.name, param.rows, 4);
    if (!parsed.constantBuffers.empty())
    {
        // Parameters of the first constant buffer join the same lists as the loose ones and follow
        // them in order.
        const ParserConstantBuffer& buffer = parsed.constantBuffers.front();
        for (const ParserValueParam& param : buffer.valueParams)
            subProgram->AddValueParam(param.index, param.dimension, param.name);
        for (const ParserMatrixParam& param : buffer.matrixParams)
            subProgram->AddMatrixParam(param.index, param.name, param.rows, 4);
    }
    for (const ParserTextureParam& param : parsed.textureParams)
        subProgram->AddTextureParam(param.index, param.name, param.dimension);
    return subProgram;
}

Program* BuildProgram(const ParserSubProgramList& parsed, ShaderErrors& errors)
{
    Program* program = new Program(int(parsed.size()));
    for (const std::unique_ptr<ParserSubProgram>& subProgram : parsed)
        program->AddSubProgram(BuildSubProgram(*subProgram, errors), subProgram->keywords);
    return program;
}

int CountBitsSet(uint32_t value)
{
    // Adds neighbouring counts in parallel: pairs, then nibbles, then bytes. For 0xF0 the value
    // becomes 0xA0, then 0x40, then 0x04; the multiplication sums the four bytes into the top one,
    // giving 4. The largest sum, 32, fits in that byte.
    value = value - ((value >> 1) & 0x55555555u);
    value = (value & 0x33333333u) + ((value >> 2) & 0x33333333u);
    value = (value + (value >> 4)) & 0x0F0F0F0Fu;
    return int((value * 0x01010101u) >> 24);
}
} // namespace Zelvik
