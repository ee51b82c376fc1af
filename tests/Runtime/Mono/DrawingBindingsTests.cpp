// The drawing script API on the headless device: the C# checks of
// tests/managed/Tests/DrawingChecks.cs call GL, Graphics, Material and
// Shader, and the pictures they leave are read back here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManagedRuntimeFixture.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Support/ShaderDevice.h"

namespace
{
// Joins the shader device with the managed runtime: C# checks draw on the device, and the C++ side
// clears it before and reads its pixels after.
class DrawingBindingsTest : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        ASSERT_TRUE(EnsureManagedRuntime().started);
    }

    void TearDown() override
    {
        // Meshes are kept by instance ID, not by pointer, so one that is already gone resolves to
        // null and is skipped. They are deleted before the base class takes down the device.
        for (int id : m_Meshes)
            if (Object* mesh = DereferenceInstanceID(id))
                DeleteObject(mesh);
        ShaderDeviceTest::TearDown();
    }

    // "" when the check returned, else what it raised.
    static std::string Run(const char* method, void** arguments = nullptr, int count = 0)
    {
        MonoClass* klass = MonoManagerInstanceIfExists()->FindClassInAssembly("DrawingChecks", "NivexTests",
                                                                               "NivexEngineTests.dll");
        // Mono picks the method by name and parameter count, so count must match the length of
        // arguments.
        MonoMethod* check = klass != nullptr ? mono_class_get_method_from_name(klass, method, count) : nullptr;
        // A misspelt or missing check comes back as text, so the caller's comparison with "" fails
        // with its name.
        if (check == nullptr)
            return std::string("no check ") + method;
        // With this pointer given, Mono stores a managed exception here and returns normally.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(check, nullptr, arguments, &exception);
        if (exception == nullptr)
            return "";
        MonoMethod* getMessage = mono_class_get_method_from_name(mono_get_exception_class(), "get_Message", 0);
        // Catches an exception raised by get_Message itself, so that reporting one failure can't
        // cause another.
        MonoObject* inner = nullptr;
        MonoObject* text = mono_runtime_invoke(getMessage, exception, nullptr, &inner);
        return std::string(mono_class_get_name(mono_object_get_class(exception))) + ": " +
               (text != nullptr ? ManagedStringToStdString(reinterpret_cast<MonoString*>(text)) : "");
    }

    // Two triangles over the whole clip-space surface.
    MonoObject* FullScreenMesh()
    {
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Noted before the mesh is filled, so TearDown finds it however the test ends.
        m_Meshes.push_back(mesh->GetInstanceID());
        const Vector3f v[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(v, 4);
        // Both triangles run the same way round, 0-2-1 and 1-2-3, and share the edge between
        // vertices 1 and 2, so they face the same side and leave no gap.
        const int faces[] = {0, 2, 1, 1, 2, 3};
        mesh->SetTriangles(faces, 6, 0, false);
        mesh->RecalculateBounds();
        return GetOrCreateManagedObject(mesh);
    }

    // Resets colour, depth and stencil together, so nothing from an earlier draw can reject or
    // show through the next one.
    void ClearTo(const ColorRGBAf& color)
    {
        device->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    // Reads the whole surface at four bytes per pixel, for comparisons where a single sample would
    // say too little.
    static std::vector<unsigned char> Picture()
    {
        std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4);
        GLES().ReadPixels(0, 0, kSize, kSize, gl::RGBA, gl::UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::vector<int> m_Meshes;
};
} // namespace

TEST_F(DrawingBindingsTest, MatrixStacksModesAndTexCoordUnits)
{
    EXPECT_EQ("", Run("MatrixStacks"));
    EXPECT_EQ("", Run("BeginModesAndUnits"));
}

TEST_F(DrawingBindingsTest, ClearKeepsOrReplacesTheColour)
{
    // Each case: clear depth, clear colour, the colour afterwards.
    struct Case
    {
        bool depth, color;
        ColorRGBA32 expected;
    } cases[] = {
        {true, false, ColorRGBA32(0, 0, 255, 255)},
        {false, true, ColorRGBA32(255, 0, 0, 255)},
        {false, false, ColorRGBA32(0, 0, 255, 255)},
    };
    for (const Case& c : cases)
    {
        // Starts from blue, which the check's own clear to red can't be mistaken for: blue
        // afterwards means the colour was kept.
        ClearTo(ColorRGBAf(0, 0, 1, 1));
        mono_bool depth = c.depth, color = c.color;
        // Mono takes arguments of value type by address, hence the two local copies.
        void* args[2] = {&depth, &color};
        EXPECT_EQ("", Run("Clear", args, 2));
        EXPECT_TRUE(ColorNear(c.expected, ReadAt(0.5f, 0.5f), 1)) << c.depth << " " << c.color;
    }
}

TEST_F(DrawingBindingsTest, AQuadUnderLoadOrthoCoversItsQuarterOnly)
{
    ClearTo(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ("", Run("GreenQuarter"));
    // One sample in the middle of each quarter: only (0.25, 0.25) may be green, so a quad that is
    // too large, mirrored or shifted to another quarter shows up.
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadAt(0.25f, 0.25f), 2));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadAt(0.75f, 0.25f), 2));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadAt(0.25f, 0.75f), 2));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadAt(0.75f, 0.75f), 2));
}

TEST_F(DrawingBindingsTest, MeshDrawsUseTheLastAcceptedPass)
{
    MonoObject* mesh = FullScreenMesh();
    // A reference argument is passed as the object pointer itself, not by address as a value is.
    void* args[1] = {mesh};

    ClearTo(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ("", Run("RefusedPassesKeepTheLastOne", args, 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 2)) << "pass 1 of the two";

    // Clearing between the checks matters: blue left by the first would spoil the black expected
    // here, and could pass for the blue expected of the last.
    ClearTo(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ("", Run("DrawMeshNowWithoutAPass", args, 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadAt(0.5f, 0.5f), 2)) << "nothing drawn";

    ClearTo(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ("", Run("GlobalTint", args, 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 2)) << "the global colour";
}

TEST_F(DrawingBindingsTest, ShortOverloadsDrawAsTheirFullForms)
{
    MonoObject* mesh = FullScreenMesh();
    MonoObject* texture = GetOrCreateManagedObject(MakeSolidTexture(4, 4, ColorRGBA32(200, 100, 50, 255)));
    // Each case: check, argument, then the two forms' pictures compared.
    struct Case
    {
        const char* check;
        MonoObject* argument;
    } cases[] = {{"DrawMeshNowForm", mesh}, {"DrawTextureForm", texture}};
    for (const Case& c : cases)
    {
        std::vector<unsigned char> pictures[2];
        // Kind picks the form the C# check uses. It is an int and so goes by address, while the
        // mesh or texture beside it goes as its pointer.
        for (int kind = 0; kind < 2; ++kind)
        {
            ClearTo(ColorRGBAf(0, 0, 0, 1));
            void* args[2] = {c.argument, &kind};
            EXPECT_EQ("", Run(c.check, args, 2));
            pictures[kind] = Picture();
        }
        // Exact equality over all pixels: both forms must end in the same draw on the same device,
        // so no tolerance is needed.
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.check;
        EXPECT_TRUE(pictures[0] != std::vector<unsigned char>(pictures[0].size(), 0)) << c.check << " drew";
    }

    // A destroyed material draws as none.
    ClearTo(ColorRGBAf(0, 0, 0, 1));
    // Kind 0 again, drawn this time as the reference for the destroyed material.
    int full = 0;
    void* args[2] = {texture, &full};
    EXPECT_EQ("", Run("DrawTextureForm", args, 2));
    std::vector<unsigned char> withoutMaterial = Picture();
    // The reference picture is already copied out, so the surface can be cleared. Without this, a
    // draw that did nothing would leave the old picture and still match.
    ClearTo(ColorRGBAf(0, 0, 0, 1));
    void* destroyed[1] = {texture};
    EXPECT_EQ("", Run("DrawTextureWithDestroyedMaterial", destroyed, 1));
    EXPECT_TRUE(withoutMaterial == Picture());
    EXPECT_EQ("", Run("BlitsWithoutMaterialLog"));
}

TEST_F(DrawingBindingsTest, MaterialsOfSupportedShaders)
{
    // No picture is read here; the C# side compares the values and raises an exception on a
    // mismatch.
    EXPECT_EQ("", Run("MaterialValuesQueuesAndTags"));
    EXPECT_EQ("", Run("LerpClamps"));
}
