// Applying shader passes on Mesa's headless context, each against its
// baseline in the same run: a pass applied again while the device state
// already matches (inside the render loop) against its first application
// (two passes of different state taking turns, so every application is a
// first one); a four-stage pass applied against the GL calls it issues,
// made directly.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ShaderBuilder.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Startup/EngineClassRegistration.h"

namespace
{
// The third stage sets a constant colour, which the direct GL version repeats on unit 2.
const char* const kFourStages =
    "Shader \"Four\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha Color (1,0.5,0.25,1) "
    "SetTexture [_A] { combine texture * primary } SetTexture [_B] { combine texture * previous double } "
    "SetTexture [_C] { constantColor (0,1,0,1) combine previous lerp(texture) constant } "
    "SetTexture [_D] { combine texture + previous, previous alpha * texture alpha } } } }";
// Differs from the shader above in blending, depth writes, culling, colour and combiners, so
// switching between the two gives the device real state changes to send.
const char* const kOtherFourStages =
    "Shader \"Other\" { SubShader { Pass { Blend One One ZWrite Off Cull Off Color (0,0.5,1,1) "
    "SetTexture [_A] { combine texture } SetTexture [_B] { combine texture + previous } "
    "SetTexture [_C] { constantColor (1,0,0,1) combine constant * previous } "
    "SetTexture [_D] { combine previous - texture } } } }";

// Owns the context and everything built in it. Members are destroyed in reverse order, so the
// properties and shaders go before the surface, which must stay declared first.
struct BenchShaders
{
    EGLHeadlessSurface surface;
    GfxDevice* device = nullptr;
    std::unique_ptr<Zelvik::IntShader> four, other;
    std::unique_ptr<Zelvik::ShaderProperties> props;

    // Returns a shader the caller owns, or null on failure, which Ready() later reports. The
    // parsed description comes back through a separate pointer and is deleted here, so it does not
    // outlive the build.
    static Zelvik::IntShader* Build(const char* text)
    {
        Zelvik::ShaderErrors errors;
        Zelvik::ParserShader* parsed = nullptr;
        Zelvik::IntShader* shader = Zelvik::ParseAndBuildShader(text, std::strlen(text), parsed, errors);
        delete parsed;
        return shader;
    }

    BenchShaders()
    {
        // Has to be set before the context is created, because Mesa reads it during its own setup.
        // The last argument replaces a value already in the environment.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        device = CreateHeadlessGfxDevice(surface, 64, 64);
        // Leaves both shaders null, which is how Ready() learns that there is no context.
        if (device == nullptr)
            return;
        InitializeEngineClassRegistry();
        Zelvik::InitShaderLibrary();
        InitializeBuiltinTextures();
        four.reset(Build(kFourStages));
        other.reset(Build(kOtherFourStages));
        // Made from the first shader but passed to the passes of both.
        props.reset(four != nullptr ? four->CreateProperties() : nullptr);
    }

    // Valid only after Ready() returned true, since the shader pointer is not checked. Both texts
    // hold one subshader with one pass, hence the zero indices.
    Zelvik::Pass* Four() const { return four->GetSubShaders()[0]->GetPass(0); }
    Zelvik::Pass* Other() const { return other->GetSubShaders()[0]->GetPass(0); }
};

// Nothing is created until a benchmark first asks, so listing the benchmarks needs no context.
BenchShaders& Bench()
{
    static BenchShaders bench;
    return bench;
}

// Each benchmark calls this before its loop, which also keeps the one-time construction out of the
// measured time.
bool Ready(benchmark::State& state)
{
    if (Bench().four != nullptr && Bench().other != nullptr)
        return true;
    state.SkipWithError("no headless context or the shaders did not build");
    return false;
}

// Runs the work once with a recorder installed over the current GL functions, then puts the system
// functions back. It is called after the timed loop so that recording never slows the measurement.
// The work must fetch its functions while it runs, or its calls may miss the recorder.
size_t CountCalls(const std::function<void()>& work)
{
    GLESRecorder calls(&GLES());
    calls.Install();
    work();
    const size_t count = calls.Calls().size();
    InstallSystemGLES(false);
    return count;
}

void BM_PassApplyMatched(benchmark::State& state)
{
    if (!Ready(state))
        return;
    BenchShaders& b = Bench();
    // This untimed application brings the device to the pass's state, so every timed one finds it
    // matching.
    b.Four()->ApplyPass(b.props.get());
    SetInsideRenderLoop(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Four()->ApplyPass(b.props.get()));
    // The state still matches here, so this counts what a repeated application sends.
    state.counters["GLCalls"] = double(CountCalls([&] { b.Four()->ApplyPass(b.props.get()); }));
    // The flag outlives the benchmark, so it is cleared for those that run after it.
    SetInsideRenderLoop(false);
}
BENCHMARK(BM_PassApplyMatched);

void BM_PassApplyFirst(benchmark::State& state)
{
    if (!Ready(state))
        return;
    BenchShaders& b = Bench();
    SetInsideRenderLoop(true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(b.Four()->ApplyPass(b.props.get()));
        benchmark::DoNotOptimize(b.Other()->ApplyPass(b.props.get()));
    }
    // Each iteration applies two passes.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
    // Moves the device to the other state, so the recorded application is a first one.
    b.Other()->ApplyPass(b.props.get());
    state.counters["GLCalls"] = double(CountCalls([&] { b.Four()->ApplyPass(b.props.get()); }));
    SetInsideRenderLoop(false);
}
BENCHMARK(BM_PassApplyFirst);

// The calls the device sends for one of the four-stage passes after the
// other, made directly: per unit the texture, its combiner state and bias,
// then the fixed-function state.
void IssueFourStagesDirectly(const GLESFunctions& gl, GLuint texture)
{
    gl.Disable(gl::FOG);
    gl.Disable(gl::LIGHTING);
    gl.Color4f(1, 0.5f, 0.25f, 1);
    gl.Enable(gl::BLEND);
    gl.BlendFunc(gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
    gl.DepthMask(1);
    gl.Enable(gl::CULL_FACE);
    // Every unit gets the same modulate setup, so this stands for the amount and kind of calls
    // rather than for the pass's exact combiners. One run of the function makes 73 calls: 7 before
    // the loop, 16 for each of 4 units, 1 for the constant colour and 1 after the loop.
    for (int unit = 0; unit < 4; ++unit)
    {
        gl.ActiveTexture(GLenum(gl::TEXTURE0 + unit));
        gl.BindTexture(gl::TEXTURE_2D, texture);
        if (unit == 2)
        {
            const float color[4] = {0, 1, 0, 1};
            gl.TexEnvfv(gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, color);
        }
        gl.TexEnvi(gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, GLint(gl::COMBINE));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::COMBINE_RGB, GLint(gl::MODULATE));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::SRC0_RGB, GLint(gl::TEXTURE));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::OPERAND0_RGB, GLint(gl::SRC_COLOR));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::SRC1_RGB, GLint(gl::PREVIOUS));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::OPERAND1_RGB, GLint(gl::SRC_COLOR));
        gl.TexEnvf(gl::TEXTURE_ENV, gl::RGB_SCALE, 1.0f);
        // The mode is sent a second time because the colour and alpha halves are each set up as a
        // complete group of calls.
        gl.TexEnvi(gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, GLint(gl::COMBINE));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::COMBINE_ALPHA, GLint(gl::MODULATE));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::SRC0_ALPHA, GLint(gl::TEXTURE));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::OPERAND0_ALPHA, GLint(gl::SRC_ALPHA));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::SRC1_ALPHA, GLint(gl::PREVIOUS));
        gl.TexEnvi(gl::TEXTURE_ENV, gl::OPERAND1_ALPHA, GLint(gl::SRC_ALPHA));
        gl.TexEnvf(gl::TEXTURE_ENV, gl::ALPHA_SCALE, 1.0f);
    }
    gl.ActiveTexture(gl::TEXTURE0);
}

// Two applications per iteration and no item count, so its time compares directly with the direct
// GL benchmark, which also issues two sets per iteration.
void BM_FourStagePassApply(benchmark::State& state)
{
    if (!Ready(state))
        return;
    BenchShaders& b = Bench();
    for (auto _ : state)
    {
        b.Other()->ApplyPass(b.props.get());
        benchmark::DoNotOptimize(b.Four()->ApplyPass(b.props.get()));
    }
    b.Other()->ApplyPass(b.props.get());
    state.counters["GLCalls"] = double(CountCalls([&] { b.Four()->ApplyPass(b.props.get()); }));
}
BENCHMARK(BM_FourStagePassApply);

void BM_FourStageDirectGL(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const GLESFunctions& gl = GLES();
    // Two different textures, so consecutive sets change the binding on every unit.
    const GLuint textures[2] = {GLuint(GetDefaultTextureForDimension(2)), GLuint(GetBuiltinBlackTextureID())};
    for (auto _ : state)
    {
        IssueFourStagesDirectly(gl, textures[1]);
        IssueFourStagesDirectly(gl, textures[0]);
    }
    // Asks for the functions again inside the lambda, so the calls go through whatever is
    // installed at that moment, the recorder included.
    state.counters["GLCalls"] = double(CountCalls([&] { IssueFourStagesDirectly(GLES(), textures[0]); }));
    // The direct calls changed GL behind the device's back. Without this, a later pass could be
    // compared with state that GL no longer holds.
    GetGfxDevice().InvalidateState();
}
BENCHMARK(BM_FourStageDirectGL);
} // namespace
