#pragma once
// Shader keywords: names registered with an index 0..30 and sets of them as
// 32-bit masks. Bit 31 is shared by every keyword past the 31st registered,
// so enabling any of them turns on the bit all of them test.

#include <cstdint>
#include <string>

typedef uint32_t ShaderKeywordSet;

enum
{
    kMaxShaderKeywords = 31,
    kShaderKeywordOverflowIndex = 31,
    kBuiltinShaderKeywordCount = 15,
};

struct ShaderKeywords
{
    // The index of name (case-sensitive), registering it when new; 31 without
    // registering once 31 keywords exist. The registry starts with the 15
    // built-in keywords, "SPOT" at 0 to "SOFTPARTICLES_ON" at 14.
    static int FindOrAdd(const std::string& name);
    // How many keywords are registered (built-ins included).
    static int GetRegisteredCount();
    // Frees the registry; the next use fills it with the built-ins again
    // (shader library shutdown; tests).
    static void StaticCleanup();
};

// The process-wide set of enabled keywords, initially empty. Indices of 32
// and more (and negative ones) change nothing.
void EnableGlobalShaderKeyword(int index);
void DisableGlobalShaderKeyword(int index);
// Clears one keyword's bit and sets another's in one step.
void SwitchGlobalShaderKeyword(int disabledIndex, int enabledIndex);
ShaderKeywordSet GetGlobalShaderKeywords();
void SetGlobalShaderKeywords(ShaderKeywordSet keywords);
