/*
 * Builds a runtime shader from its parsed description, working from the outside in: the shader
 * creates its subshaders, and they create or borrow their passes. Failure is handled per level: a
 * UsePass that finds nothing drops its whole subshader, while the shader itself fails only when no
 * subshader is left. Pass ownership moves by reference count, with AddPass taking over the
 * reference that creation or collection produced. Messages from every level gather in the one
 * error set passed down.
 */
#include "External/zelvik/Library/ShaderBuilder.h"

#include <memory>
#include <string>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/Program.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace Zelvik
{
IntShader* ParseAndBuildShader(const char* text, size_t length, ParserShader*& parsed, ShaderErrors& errors)
{
    errors.Clear();
    GfxDevice* device = GetGfxDeviceIfExists();
    // Without a device the text is parsed for the GLES 1.1 renderer kind, so shaders can still be
    // built in tools.
    parsed = ParseShaderText(text, length, device != nullptr ? device->GetRenderer() : kRendererKindGLES11, errors);
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    IntShader* shader = BuildIntShader(*parsed, errors);
    // Only an empty subshader list fails the build from here on; errors added by BuildIntShader do
    // not by themselves discard the shader. The list is checked after the fallback has been
    // resolved.
    if (!shader->GetSubShaders().empty())
        return shader;
    if (!parsed->fallbackOff)
        errors.Add("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}

IntShader* BuildIntShader(const ParserShader& parsed, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    if (!parsed.fallbackName.empty() && parsed.fallbackName == parsed.name)
        errors.Add("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    else
        shader->GetFallbackName() = parsed.fallbackName;
    shader->GetDependencies() = parsed.dependencies;

    ShaderProperties& defaults = shader->GetDefaultProperties();
    for (const ParserProperty& property : parsed.properties)
    {
        const int id = FastPropertyName(property.name.c_str()).index;
        switch (property.type)
        {
        case ParserProperty::kFloat:
        // Floats and ranges use only the first default; the vector case below takes all four.
        case ParserProperty::kRange: defaults.SetFloat(id, property.defaults[0]); break;
        case ParserProperty::kTexture: defaults.SetTexEnv(id, TexEnv(property.texture)); break;
        default:
            defaults.SetVector(id, property.defaults[0], property.defaults[1], property.defaults[2],
                               property.defaults[3]);
            break;
        }
    }

    for (const std::unique_ptr<ParserSubShader>& subShader : parsed.subShaders)
    {
        // A null subshader is left out and the loop goes on, so the remaining ones keep their
        // order.
        if (SubShader* built = BuildSubShader(*subShader, shader->GetReferencedShaders(), errors))
            shader->GetSubShaders().push_back(built);
    }
    // Runs after the shader's own subshaders are in the list, and before PostLoad, which sees the
    // shader with its fallback resolved.
    shader->ResolveFallback();
    shader->PostLoad();
    return shader;
}

namespace
{
// The passes a UsePass reference names, retained; false (with the error for
// a reference that has no shader part or no pass part) when it names none.
bool CollectUsedPasses(const std::string& reference, std::vector<int>& referencedShaders, ShaderErrors& errors,
                       std::vector<Pass*>& passes)
{
    // Shader names may contain slashes, so the last one separates the pass: "Folder/Glow/BASE"
    // gives shader "Folder/Glow" and pass "BASE". A slash at position 0 would leave an empty
    // shader name and counts as an error.
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false);
        return false;
    }
    // The shader name is used whole, however long.
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    int instanceID = 0;
    IntShader* shader = FindShaderForParser(shaderName, &instanceID);
    if (shader == nullptr)
        return false;
    // Recorded before the passes are searched, so the reference stays listed even if no pass
    // matches. An id of 0 is not recorded.
    if (instanceID != 0)
        referencedShaders.push_back(instanceID);
    // The vector may already hold passes, so success is judged by growth rather than by its not
    // being empty. Only the first subshader of the referenced shader is searched.
    const size_t before = passes.size();
    if (!shader->GetSubShaders().empty())
        shader->GetSubShaders()[0]->CollectPassesNamed(passName, passes);
    return passes.size() != before;
}
} // namespace

SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<int>& referencedShaders, ShaderErrors& errors)
{
    std::unique_ptr<SubShader> subShader(new SubShader());
    for (const std::unique_ptr<ParserBasePass>& basePass : parsed.passes)
    {
        switch (basePass->type)
        {
        case ParserBasePass::kUsePass:
        {
            const ParserUsePass& usePass = static_cast<const ParserUsePass&>(*basePass);
            std::vector<Pass*> passes;
            // A false result means no pass was added to the empty vector, so no reference is lost
            // by returning, and the unique_ptr destroys the partly built subshader.
            if (!CollectUsedPasses(usePass.reference, referencedShaders, errors, passes))
                return nullptr;
            for (Pass* pass : passes)
                subShader->AddPass(pass); // takes the reference the collection added
            break;
        }
        case ParserBasePass::kGrabPass:
        {
            const ParserGrabPass& grabPass = static_cast<const ParserGrabPass&>(*basePass);
            Pass* pass = new Pass(Pass::kGrab);
            pass->SetName(grabPass.name);
            pass->GetTags() = grabPass.tags;
            subShader->AddPass(pass);
            break;
        }
        default: subShader->AddPass(BuildPass(static_cast<const ParserPass&>(*basePass), errors)); break;
        }
    }
    subShader->GetTags() = parsed.tags;
    subShader->SetLOD(parsed.lod);
    return subShader.release();
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors)
{
    Pass* pass = new Pass(Pass::kNormal);
    const ParserState& in = parsed.state;
    FixedFunctionState& state = pass->GetState();
    state.alphaRef = in.alphaRef;
    state.shininess = in.shininess;
    state.lighting = in.lighting;
    state.alphaToMask = in.alphaToMask;
    state.color = in.color;
    state.diffuse = in.diffuse;
    state.ambient = in.ambient;
    state.specular = in.specular;
    state.emission = in.emission;
    state.separateSpecular = in.separateSpecular;
    state.fogStart = in.fogStart;
    state.fogEnd = in.fogEnd;
    state.fogDensity = in.fogDensity;
    state.fogColor = in.fogColor;
    state.fogMode = in.fogMode;
    state.colorMaterialMode = in.colorMaterialMode;

    state.blendDesc.srcBlend = in.blendSrc;
    state.blendDesc.dstBlend = in.blendDst;
    state.blendDesc.srcBlendAlpha = in.blendSrcAlpha;
    state.blendDesc.dstBlendAlpha = in.blendDstAlpha;
    state.blendDesc.renderTargetWriteMask = in.colorMask;
    state.blendDesc.alphaTest = in.alphaFunc;
    state.blendDesc.alphaToMask = in.alphaToMask ? 1 : 0;
    state.depthDesc.depthWrite = in.depthWrite ? 1 : 0;
    state.depthDesc.depthFunc = in.depthFunc;
    state.rasterDesc.cullMode = in.cullMode;
    // The cast drops the fraction toward zero: units of -1.5 become a bias of -1. The slope factor
    // is passed on without a cast.
    state.rasterDesc.depthBias = int(in.offsetUnits);
    state.rasterDesc.slopeScaledDepthBias = in.offsetFactor;
    // Must follow the descriptions above, since the state objects are made from them. With no
    // device the descriptions stand alone.
    if (GfxDevice* device = GetGfxDeviceIfExists())
        state.CreateDeviceStates(*device);

    // Set before the programs are attached, because SetProgram merges their channels into these;
    // assigning later would wipe out the merged bindings.
    pass->GetChannels() = in.channels;
    pass->GetChannels().RecalculateIsDirect();
    pass->GetTags() = in.tags;
    pass->SetName(in.name);

    const ParserSubProgramList* lists[2] = {parsed.vertexProgram.get(), parsed.fragmentProgram.get()};
    // The slot numbers match FixedFunctionState::ProgramSlot: 0 for vertex, 1 for fragment. A
    // missing list leaves its slot null without marking the pass invalid.
    for (int slot = 0; slot < 2; ++slot)
    {
        if (lists[slot] == nullptr)
            continue;
        Program* program = BuildProgram(*lists[slot], errors);
        state.SetProgram(slot, program, pass->GetChannels());
        // Drops the reference BuildProgram returned. A valid program lives on through the one
        // SetProgram took; one that is not valid is destroyed here.
        program->Release();
    }

    pass->GetStages() = parsed.stages;
    return pass;
}
} // namespace Zelvik
