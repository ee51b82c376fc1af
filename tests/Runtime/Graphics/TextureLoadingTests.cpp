/*
 * Takes textures the whole way from a file on disk to the graphics device. The tests write their
 * own files from stored objects, delete those objects, load the files back and look at what
 * reached the device. One path runs through the preload manager and ends with a pixel read from
 * the surface; the other loads on the main thread and then changes the master texture limit, which
 * sends the texture back to its file. The fixture installs global state, so its TearDown has to
 * undo it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/ManagerTableFixture.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Support/DrawTexture.h"

namespace
{
// A data folder (the manager table's fixture) and a headless device.
class TextureLoading : public ManagerTableTest
{
protected:
    void SetUp() override
    {
        ManagerTableTest::SetUp();
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        GLSurfaceRequest request;
        request.width = 16;
        request.height = 16;
        request.colorFormat = kGLColorRGBA8888;
        // The context has to exist before the GLES functions are installed and the device is
        // initialised on top of it.
        ASSERT_TRUE(m_Surface.Create(request));
        InstallSystemGLES(true);
        SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return CreateGfxDevice(); });
        ASSERT_TRUE(InitializeGfxDevice());
        InstallLevelLoadHooks();
    }
    void TearDown() override
    {
        SetLevelLoadHooks(nullptr);
        ManagerTableTest::TearDown();
        // The device is released while the GLES functions and the surface still exist, since
        // deleting GL objects needs both.
        ReleaseGfxDevice();
        SetShellCreateGfxDeviceFunction(nullptr);
        SetGLESFunctions(nullptr);
        ResetGraphicsCaps();
        m_Surface.Destroy();
    }

    // Writes a level holding a 4 x 4 RGBA32 texture named "checker" and adds
    // it to the scene through the preload manager (additive, so that no
    // collection of unused assets runs: nothing refers to the texture).
    Texture2D* LoadLevelWithTexture(bool readable)
    {
        Texture2D* stored = Object::Produce<Texture2D>();
        stored->SetName("checker");
        EXPECT_TRUE(stored->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        // Byte i holds i * 4, from 0 to 252, so the last texel, bytes 60 to 63, reads 240, 244,
        // 248, 252.
        for (int i = 0; i < 64; ++i)
            stored->GetRawImageData()[i] = uint8_t(i * 4);
        stored->SetIsReadable(readable);
        const std::string path = PathOf("level0");
        std::vector<Object*> managers;
        std::vector<std::pair<int32_t, Object*>> objects;
        int32_t localID = 1;
        for (const char* className : {"Scene", "HaloManager", "LightmapSettings"})
        {
            managers.push_back(Object::CreateObjectOfClass(Object::ClassIDForName(className)));
            objects.push_back({localID++, managers.back()});
        }
        objects.push_back({50, stored});
        WriteObjects(path, objects);
        for (Object* manager : managers)
            DeleteObject(manager);
        // The stored texture has the same name, and the search below could otherwise find it in
        // place of the loaded one.
        DeleteObject(stored);

        PreloadLevelOperation* operation = PreloadLevelOperation::Create(path, std::string(), -1,
                                                                         PreloadLevelOperation::kLoadLevelAdditive, false);
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        EXPECT_TRUE(operation->IsDone());
        // The operation is kept until IsDone has been asked; it must not be used after this.
        operation->Release();

        std::vector<Object*> textures;
        Object::FindObjectsOfClassID(Texture2D::kClassID, &textures);
        for (Object* object : textures)
            if (std::strcmp(object->GetName(), "checker") == 0)
                return static_cast<Texture2D*>(object);
        return nullptr;
    }

    EGLHeadlessSurface m_Surface;
};
} // namespace

TEST_F(TextureLoading, ALevelsTextureIsReadOnTheLoadingThreadAndUploadedByThePreloadManager)
{
    Texture2D* loaded = LoadLevelWithTexture(true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsUploaded());
    EXPECT_TRUE(GetGfxDevice().IsTexture(loaded->GetTextureID()));
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    ASSERT_NE(loaded->GetRawImageData(), nullptr);
    EXPECT_EQ(loaded->GetRawImageData()[63], 252);

    // Drawn over the 16 x 16 surface, nearest: texel (3, 3) covers the top right.
    loaded->SetFilterMode(kTexFilterNearest);
    GetGfxDevice().SetViewport(0, 0, 16, 16);
    DrawTextureOverViewport(GetGfxDevice(), loaded->GetTextureID());
    uint8_t rgba[4] = {};
    // Four texels over 16 pixels give 4 pixels a texel, so pixel 14 falls in texel 14 / 4 = 3 on
    // both axes.
    GLES().ReadPixels(14, 14, 1, 1, gl::RGBA, gl::UNSIGNED_BYTE, rgba);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{240, 244, 248, 252}));
}

TEST_F(TextureLoading, ANonReadableTextureIsReadFromItsFileAgainForANewMasterLimit)
{
    ResetGlobalTextureStateForTests();
    Texture2D* stored = Object::Produce<Texture2D>();
    ASSERT_TRUE(stored->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipMapFlag, 1));
    stored->SetIsReadable(false);
    const std::string path = PathOf("sharedassets0.assets");
    WriteObjects(path, {{7, stored}});
    DeleteObject(stored);

    // Loaded on the main thread: its awake uploads it and drops its data.
    Texture2D* loaded = dynamic_pptr_cast<Texture2D>(
        LoadPersistentObject(PersistentManagerInstance()->InstanceIDForPathAndLocalID(path, 7)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsUploaded());
    // With the pixels gone from memory, a later upload has to go back to the file.
    EXPECT_EQ(loaded->GetRawImageData(), nullptr);
    // Changed on the loaded object alone and not in the file, so a re-read that took over the
    // file's settings would undo it.
    loaded->SetWrapMode(kTexWrapClamp);

    GLESRecorder recorder(&GLES());
    recorder.Install();
    // An 8 x 8 chain has four levels, 8, 4, 2 and 1. A limit of 1 leaves out the first, and the
    // recorder, installed after the first upload, counts the other three.
    Texture::SetMasterTextureLimit(1);
    // Read again, uploaded without its top level, dropped again; the settings outlive the re-read.
    EXPECT_EQ(recorder.Count("glTexImage2D"), 3u);
    EXPECT_TRUE(GetGfxDevice().IsTexture(loaded->GetTextureID()));
    EXPECT_EQ(loaded->GetRawImageData(), nullptr);
    EXPECT_EQ(loaded->GetWrapMode(), kTexWrapClamp);
    // The limit is global and would otherwise carry over into the next test.
    ResetGlobalTextureStateForTests();
}
