/*
 * Checks which texture parameters and uploads reach GL when texture settings, the global filtering
 * mode or the quality level change. The fixture uploads one small texture; the tests change its
 * settings or the global state with a recorder in front of the GL functions, then count or read
 * the recorded calls. The filtering mode and the master limit are global, so the texture state is
 * reset before and after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"

namespace
{
class TextureSettings : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
        ResetGlobalTextureStateForTests();
        CreateDevice();
        texture = Object::Produce<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        // The upload makes the texture known to the device; without it the setters would send no
        // parameters.
        texture->UploadTexture(false);
    }
    void TearDown() override
    {
        DeleteObject(texture);
        ResetGlobalTextureStateForTests();
        HeadlessGLTest::TearDown();
    }
    // The anisotropy the texture's settings send when applied.
    int AppliedAnisotropy()
    {
        GLESRecorder recorder(&GLES());
        recorder.Install();
        texture->ApplySettings();
        for (const GLESRecordedCall& call : recorder.CallsNamed("glTexParameteri"))
            if (call.args[1] == double(gl::TEXTURE_MAX_ANISOTROPY_EXT))
                return int(call.args[2]);
        // The parameter belongs to an optional GL extension, so the computed value answers when no
        // such call was recorded.
        return texture->GetSettings().GetAppliedAnisotropy();
    }

    // Level-0 uploads, by the texture bound when they were made.
    static std::map<int, int> LevelZeroUploadsByTexture(const GLESRecorder& recorder)
    {
        // Replays the calls in order: a bind sets the current name, and the uploads that follow
        // count for it. Uploads before the first bind fall under -1.
        std::map<int, int> uploads;
        int bound = -1;
        for (const GLESRecordedCall& call : recorder.Calls())
        {
            if (call.name == "glBindTexture")
                bound = int(call.args[1]);
            else if (call.name == "glTexImage2D" && call.args[1] == 0)
                ++uploads[bound];
        }
        return uploads;
    }

    Texture2D* texture = nullptr;
};
} // namespace

TEST_F(TextureSettings, AnisotropyFollowsTheFilteringModeAndLimits)
{
    struct Case
    {
        int mode, aniso, applied;
    };
    // Mode 0 gives 1 although 8 is asked, mode 2 raises 2 to 9, and mode 1 clamps the setting to 1
    // to 16: 0 becomes 1, 20 becomes 16, 5 stays.
    const Case cases[] = {{0, 8, 1}, {2, 2, 9}, {1, 0, 1}, {1, 20, 16}, {1, 5, 5}};
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        texture->GetSettings().m_Aniso = c.aniso;
        EXPECT_EQ(AppliedAnisotropy(), c.applied) << "mode " << c.mode << ", m_Aniso " << c.aniso;
    }
    // Point filtering never asks for anisotropy.
    texture->GetSettings().m_FilterMode = 0;
    // The loop ended in mode 1, where 8 would pass unchanged, so the 1 comes from the filter mode.
    texture->GetSettings().m_Aniso = 8;
    EXPECT_EQ(AppliedAnisotropy(), 1);
}

TEST_F(TextureSettings, LoadedSettingsAreClampedAndSettersApplyOnlyChanges)
{
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    texture->CheckConsistency();
    EXPECT_EQ(texture->GetFilterMode(), 2);
    EXPECT_EQ(texture->GetWrapMode(), 0);

    GLESRecorder recorder(&GLES());
    recorder.Install();
    texture->SetWrapMode(0);
    EXPECT_EQ(recorder.Count("glTexParameteri"), 0u);
    texture->SetWrapMode(1);
    EXPECT_GT(recorder.Count("glTexParameteri"), 0u);
    recorder.Clear();
    // Unlike the wrap mode, the bias is sent even when it has not changed.
    texture->SetMipMapBias(texture->GetMipMapBias());
    EXPECT_GT(recorder.Count("glTexParameteri"), 0u);
    // A texture the device does not know yet gets no settings.
    Texture2D* fresh = Object::Produce<Texture2D>();
    recorder.Clear();
    fresh->SetWrapMode(1);
    EXPECT_EQ(recorder.Count("glTexParameteri"), 0u);
    DeleteObject(fresh);
}

TEST_F(TextureSettings, AQualityLevelWithAnotherTextureLimitUploadsEveryTextureOnce)
{
    SetPlayerPrefsStore(nullptr);
    Texture2D* second = Object::Produce<Texture2D>();
    ASSERT_TRUE(second->InitTexture(8, 8, kTexFormatRGB24, Texture2D::kMipMapFlag, 1));
    second->UploadTexture(false);
    QualitySettings* quality = Object::Produce<QualitySettings>();
    // Levels 0 and 1 share a limit of 1 and the rest have 0, so going from 3 to 1 changes the
    // limit and going from 1 to 0 does not.
    for (int level = 0; level < QualitySettings::kLevelCount; ++level)
        quality->GetLevelForEditing(level).textureQuality = level < 2 ? 1 : 0;
    quality->SetCurrentLevel(3, false);

    GLESRecorder recorder(&GLES());
    recorder.Install();
    quality->SetCurrentLevel(1, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    // One upload of each (other live textures are uploaded again too).
    const std::map<int, int> uploads = LevelZeroUploadsByTexture(recorder);
    // This texture has a single level, which is still uploaded under a limit of 1. If a texture
    // had no upload, at() would throw and fail the test.
    EXPECT_EQ(uploads.at(texture->GetTextureID()), 1);
    EXPECT_EQ(uploads.at(second->GetTextureID()), 1);

    recorder.Clear();
    quality->SetCurrentLevel(0, false);
    EXPECT_EQ(recorder.Count("glTexImage2D"), 0u);
    DeleteObject(quality);
    DeleteObject(second);
    PlayerPrefs::DeleteAll();
}
