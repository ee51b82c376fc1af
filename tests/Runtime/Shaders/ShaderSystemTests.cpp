/*
 * Starts and releases the shader system twice each, watching the global properties pointer. The
 * first start creates the properties, the second must keep the same object, and a release leaves
 * null. The last call checks that releasing again with nothing left returns normally, so the order
 * of steps matters.
 */
#include <gtest/gtest.h>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Support/EngineClasses.h"

TEST(ShaderSystem, StartsOnceAndIsReleasedAtQuit)
{
    // Registering the shader classes hands quit's teardown its two steps.
    EnsureEngineClassRegistry();
    EXPECT_EQ(&ReleaseShaderSystem, GetLevelLoadingHooks().releaseShaderSystem);
    EXPECT_NE(nullptr, GetLevelLoadingHooks().releaseAllMaterialResources);
    InitializeShaderSystem();
    Zelvik::ShaderProperties* global = Zelvik::GetGlobalProperties();
    ASSERT_NE(nullptr, global);
    InitializeShaderSystem();
    EXPECT_EQ(global, Zelvik::GetGlobalProperties()) << "a second start does nothing";
    EXPECT_EQ(Zelvik::kDefaultGlobalMaximumLOD, Zelvik::GetGlobalMaximumLOD());
    ReleaseShaderSystem();
    EXPECT_EQ(nullptr, Zelvik::GetGlobalProperties());
    ReleaseShaderSystem();
}
