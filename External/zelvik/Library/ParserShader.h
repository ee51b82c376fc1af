#pragma once
// The records the grammar fills while it reads a shader description: the
// state block that scopes copy and change, and the parsed shader with its
// properties, subshaders, passes, texture stages and sub-programs. A parsed
// shader owns everything below it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "External/zelvik/Library/ShaderTags.h"
#include "External/zelvik/Library/ShaderValues.h"
#include "External/zelvik/Library/TextureStage.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Zelvik
{
// Parse-time values have the shape of the runtime ones.
typedef FloatValue ParserFloat;
typedef VectorValue ParserVector;

struct ParserState
{
    std::string name;
    int depthFunc = 4; // LEqual; 0 off
    int alphaFunc = 0; // off
    ParserFloat alphaRef;
    ParserFloat shininess;
    int cullMode = 2; // 0 off, 1 front, 2 back
    bool depthWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    int blendSrc = 1, blendDst = 0, blendSrcAlpha = 1, blendDstAlpha = 0;
    int colorMask = 15; // R 8, G 4, B 2, A 1
    ParserVector color = ParserVector(0, 0, 0, 1);
    ParserVector diffuse = ParserVector(0, 0, 0, 1);
    ParserVector ambient = ParserVector(0, 0, 0, 1);
    ParserVector specular = ParserVector(0, 0, 0, 1);
    ParserVector emission = ParserVector(0, 0, 0, 1);
    bool separateSpecular = false;
    ParserFloat fogStart, fogEnd, fogDensity;
    ParserVector fogColor;
    int fogMode = -1; // -1 global, 0 off, 1 linear, 2 exp, 3 exp2
    float offsetFactor = 0.0f, offsetUnits = 0.0f;
    int colorMaterialMode = 0;
    // The direct flag of the record is not used at parse time.
    ChannelAssigns channels;
    TagMap tags;
    int lod = 0;

    // The bottom state of every parse: fog comes entirely from the engine's
    // fog settings through their built-in parameters.
    static ParserState MakeDefault();
};

struct ParserTexture
{
    std::string matrixName;
    std::string defaultName;
    int dimension = 0;
    int texGenMode = 0;
};

struct ParserProperty
{
    enum Type
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };
    std::string name;
    std::string description;
    int type = kColor;
    // The default vector (colour, vector); the value (float); default,
    // minimum, maximum (range).
    float defaults[4] = {0, 0, 0, 0};
    ParserTexture texture;
};

typedef TextureStage ParserStage;

struct ParserValueParam
{
    std::string name;
    int index;
    int dimension;
};
struct ParserMatrixParam
{
    std::string name;
    int index;
    int rows;
};
struct ParserTextureParam
{
    std::string name;
    int index;
    int dimension;
};
struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserValueParam> valueParams;
    int size = 0;
};

struct ParserSubProgram
{
    ParserSubProgram();

    std::string programText;
    ChannelAssigns channels;
    uint32_t keywords = 0;
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<std::pair<std::string, int>> constantBufferBindings;
};

typedef std::vector<std::unique_ptr<ParserSubProgram>> ParserSubProgramList;

struct ParserBasePass
{
    enum Type
    {
        kPass = 0,
        kUsePass = 1,
        kGrabPass = 2,
    };
    explicit ParserBasePass(int inType) : type(inType) {}
    virtual ~ParserBasePass() {}
    int type;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kPass) {}
    ParserState state;
    std::vector<ParserStage> stages;
    // Null when the pass declares no program of that kind.
    std::unique_ptr<ParserSubProgramList> vertexProgram;
    std::unique_ptr<ParserSubProgramList> fragmentProgram;
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kUsePass) {}
    // Shader name, a slash, pass name.
    std::string reference;
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kGrabPass) {}
    std::string name; // upper case
    TagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    TagMap tags;
    int lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};
} // namespace Zelvik
