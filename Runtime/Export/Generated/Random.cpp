// Internal-call bodies of the scripts' Random class, all drawing from the one
// script generator.

#include "Runtime/Math/Random/XorshiftRandom.h"
#include "Runtime/Mono/MonoIncludes.h"

extern "C" int Random_CUSTOM_get_seed()
{
    return int(GetScriptRandom().GetSeed());
}

extern "C" void Random_CUSTOM_set_seed(int seed)
{
    GetScriptRandom().Reseed(uint32_t(seed));
}

extern "C" float Random_CUSTOM_get_value()
{
    return GetScriptRandom().NextFloat01();
}

extern "C" float Random_CUSTOM_Range(float min, float max)
{
    return GetScriptRandom().RangeFloat(min, max);
}

extern "C" int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return GetScriptRandom().RangeInt(min, max);
}

extern "C" Quaternionf Random_CUSTOM_get_rotation()
{
    return GetScriptRandom().RandomRotation();
}

extern "C" void Random_CUSTOM_GetRandomUnitCircle(Vector2f* point)
{
    Vector2f result = GetScriptRandom().InsideUnitCircle();
    if (point != nullptr)
        *point = result;
}

extern "C" Vector3f Random_CUSTOM_get_onUnitSphere()
{
    return GetScriptRandom().OnUnitSphere();
}

extern "C" Vector3f Random_CUSTOM_get_insideUnitSphere()
{
    return GetScriptRandom().InsideUnitSphere();
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Random.entries.inc"
