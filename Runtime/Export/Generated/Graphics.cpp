// Internal-call bodies of immediate-mode drawing (GL), the Graphics drawing
// calls and the plane tests of GeometryUtility.

#include "Runtime/Export/Generated/Graphics.h"

#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/Generated/Shaders.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"


namespace
{
// Each row ties a managed field name to the byte offset of its native counterpart. The offsets
// follow the struct when its members move, but a field that is added or renamed needs its row
// changed here by hand. The four references fill bytes 0 to 31, so layer sits at 32, submeshIndex
// at 36 and rotation at 40.
const ManagedRecordField kTRFields[] = {
    {"properties", offsetof(DrawMeshTRArgumentsNative, properties)},
    {"material", offsetof(DrawMeshTRArgumentsNative, material)},
    {"mesh", offsetof(DrawMeshTRArgumentsNative, mesh)},
    {"camera", offsetof(DrawMeshTRArgumentsNative, camera)},
    {"layer", offsetof(DrawMeshTRArgumentsNative, layer)},
    {"submeshIndex", offsetof(DrawMeshTRArgumentsNative, submeshIndex)},
    {"rotation", offsetof(DrawMeshTRArgumentsNative, rotation)},
    {"position", offsetof(DrawMeshTRArgumentsNative, position)},
};
// The rows up to submeshIndex match those of the TR record, and one matrix takes the place of
// rotation and position. QueueMesh reads the shared members by name, so both structs must keep
// them under the same names.
const ManagedRecordField kMatrixFields[] = {
    {"properties", offsetof(DrawMeshMatrixArgumentsNative, properties)},
    {"material", offsetof(DrawMeshMatrixArgumentsNative, material)},
    {"mesh", offsetof(DrawMeshMatrixArgumentsNative, mesh)},
    {"camera", offsetof(DrawMeshMatrixArgumentsNative, camera)},
    {"layer", offsetof(DrawMeshMatrixArgumentsNative, layer)},
    {"submeshIndex", offsetof(DrawMeshMatrixArgumentsNative, submeshIndex)},
    {"matrix", offsetof(DrawMeshMatrixArgumentsNative, matrix)},
};
// The last row is the one place where the two names differ: the managed field is "mat", the native
// member is material. That member is a reference and must be aligned to 8 bytes, so any gap the
// compiler leaves after color is already part of its offset.
const ManagedRecordField kTextureFields[] = {
    {"screenRect", offsetof(DrawTextureArgumentsNative, screenRect)},
    {"texture", offsetof(DrawTextureArgumentsNative, texture)},
    {"sourceRect", offsetof(DrawTextureArgumentsNative, sourceRect)},
    {"leftBorder", offsetof(DrawTextureArgumentsNative, leftBorder)},
    {"rightBorder", offsetof(DrawTextureArgumentsNative, rightBorder)},
    {"topBorder", offsetof(DrawTextureArgumentsNative, topBorder)},
    {"bottomBorder", offsetof(DrawTextureArgumentsNative, bottomBorder)},
    {"color", offsetof(DrawTextureArgumentsNative, color)},
    {"mat", offsetof(DrawTextureArgumentsNative, material)},
};
// Row counts are derived from the arrays, so a new row is picked up without touching this table.
// The order is the one the header promises to callers of GetDrawingArgumentLayouts.
const ManagedRecordLayout kLayouts[] = {
    {"Internal_DrawMeshTRArguments", sizeof(DrawMeshTRArgumentsNative), kTRFields, int(sizeof(kTRFields) / sizeof(kTRFields[0]))},
    {"Internal_DrawMeshMatrixArguments", sizeof(DrawMeshMatrixArgumentsNative), kMatrixFields,
     int(sizeof(kMatrixFields) / sizeof(kMatrixFields[0]))},
    {"DrawTextureArguments", sizeof(DrawTextureArgumentsNative), kTextureFields,
     int(sizeof(kTextureFields) / sizeof(kTextureFields[0]))},
};
// Four references take 32 bytes and the two int32_t fields 8 more, which gives 40. A build with
// 4-byte pointers would give 16 + 8 = 24 and stop here instead of misreading managed records.
static_assert(offsetof(DrawMeshTRArgumentsNative, rotation) == 40, "the TR record's rotation follows 8-byte references");

// GL calls outside a device (tools, device-less tests) do nothing.
GfxDevice* Device()
{
    // Null is the normal answer when there is no device, so callers test the result before they
    // use it.
    return GetGfxDeviceIfExists();
}

// Copies the device's current view, world and projection matrices onto three separate stacks. The
// device itself is left unchanged, so drawing after a push goes on with the same matrices.
void PushMatrices(GfxDevice& device)
{
    GetViewMatrixStack().Push(device.GetViewMatrix());
    GetWorldMatrixStack().Push(device.GetWorldMatrix());
    GetProjectionMatrixStack().Push(device.GetProjectionMatrix());
}

// All three stacks are popped before anything is sent, so each matrix the device receives is the
// one on top of its stack afterwards. A call belongs to an earlier PushMatrices, since both work
// on the same three stacks.
void PopMatrices(GfxDevice& device)
{
    GetWorldMatrixStack().Pop();
    GetViewMatrixStack().Pop();
    GetProjectionMatrixStack().Pop();
    // The view first: setting it resets the world matrix.
    device.SetViewMatrix(GetViewMatrixStack().Top());
    device.SetWorldMatrix(GetWorldMatrixStack().Top());
    device.SetProjectionMatrix(GetProjectionMatrixStack().Top());
}

// Texture units the device has; others would write outside its arrays.
const int kTexCoordUnits = 8;

// Common body of the three entry points that name a texture unit. The device is tested first, so
// without one even a bad unit passes silently. With one, units 0 to 7 go through, while -1 or 8 is
// logged and the coordinate dropped.
void MultiTexCoord(int unit, float x, float y)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    if (unit < 0 || unit >= kTexCoordUnits)
    {
        // A bad unit is only logged, so the script keeps running. GL.Begin is stricter and records
        // an exception for a bad mode.
        LogGraphicsBindingError("Invalid unit for texcoord");
        return;
    }
    device->ImmediateTexCoord(unit, x, y);
}
} // namespace

// Hands out the table itself, not a copy. It has static storage, so the pointer stays valid and
// the caller must not free it. count is written unconditionally and must not be null.
const ManagedRecordLayout* GetDrawingArgumentLayouts(int* count)
{
    *count = int(sizeof(kLayouts) / sizeof(kLayouts[0]));
    return kLayouts;
}

// ---------------------------------------------------------------------------
// GL: matrices and state

extern "C" void GL_CUSTOM_PushMatrix()
{
    if (GfxDevice* device = Device())
        PushMatrices(*device);
}

extern "C" void GL_CUSTOM_PopMatrix()
{
    if (GfxDevice* device = Device())
        PopMatrices(*device);
}

// Only the view is set, but that also resets the world matrix, as PopMatrices has to allow for.
// Any earlier MultMatrix is therefore gone too, while the projection stays as it was.
extern "C" void GL_CUSTOM_LoadIdentity()
{
    if (GfxDevice* device = Device())
        device->SetViewMatrix(Matrix4x4f::identity);
}

// Reads the combined world and view matrix, not the view alone. Without a device the identity is
// written, so the caller's matrix is defined in both cases.
extern "C" void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f* value)
{
    if (GfxDevice* device = Device())
        device->GetWorldViewMatrix(*value);
    else
        *value = Matrix4x4f::identity;
}

// The whole model-view matrix is stored as the view. Since setting the view resets the world
// matrix, a world matrix set earlier no longer contributes to the product.
extern "C" void GL_CUSTOM_INTERNAL_set_modelview(const Matrix4x4f* value)
{
    if (GfxDevice* device = Device())
        device->SetViewMatrix(*value);
}

// The matrix replaces the world matrix and is not multiplied into it, so after two calls in a row
// only the second counts. Call this after setting the model-view matrix or loading the identity,
// because both of those reset the world matrix.
extern "C" void GL_CUSTOM_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    if (GfxDevice* device = Device())
        device->SetWorldMatrix(*matrix);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    if (GfxDevice* device = Device())
        device->SetProjectionMatrix(*matrix);
}

extern "C" Matrix4x4f GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection,
                                                                     mono_bool renderIntoTexture)
{
    GfxDevice* device = Device();
    // With no device there is no convention to convert to, so the projection comes back unchanged.
    if (device == nullptr)
        return *projection;
    const bool openGL = device->UsesOpenGLDepthConvention();
    // The last argument is true only when the device uses the OpenGL depth convention and the
    // target is a texture. On any other device renderIntoTexture makes no difference to this call.
    return device->CalculateGPUProjectionMatrix(*projection, openGL, openGL && renderIntoTexture != 0);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_Viewport(const Rectf* pixelRect)
{
    if (Device() != nullptr)
        SetViewportFromRect(*pixelRect);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_Clear(mono_bool clearDepth, mono_bool clearColor, const ColorRGBAf* color)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // Depth and stencil are cleared together, as scripts have no separate switch for stencil. With
    // clearDepth set and clearColor not, the flags hold depth and stencil, and the colour passed
    // below has no flag that asks for it.
    unsigned int flags = 0;
    if (clearColor != 0)
        flags |= kGfxClearColor;
    if (clearDepth != 0)
        flags |= kGfxClearDepth | kGfxClearStencil;
    device->Clear(flags, *color, 1.0f, 0);
}

extern "C" void GL_CUSTOM_LoadOrtho()
{
    if (Device() != nullptr)
        LoadUnitOrtho(-1.0f, 100.0f, false);
}

// The rectangle comes from the camera the render manager holds as current. When there is no
// manager, no current camera or no device, the matrices stay as they are.
extern "C" void GL_CUSTOM_LoadPixelMatrix()
{
    GfxDevice* device = Device();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (device != nullptr && camera != nullptr)
        LoadPixelMatrix(camera->GetPixelRect(), *device, true);
}

extern "C" void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // The four edges become an origin and a size: left 10, right 810, bottom 0, top 600 gives
    // Rectf(10, 0, 800, 600). A bottom above the top gives a negative height, which is passed on
    // as it is.
    if (GfxDevice* device = Device())
        LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), *device, true);
}

extern "C" void GL_CUSTOM_SetRevertBackfacing(mono_bool revert)
{
    if (GfxDevice* device = Device())
        device->SetRevertBackfacing(revert != 0);
}

extern "C" void GL_CUSTOM_InvalidateState()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // The push must come before the invalidation and the pop after it. That way PopMatrices sends
    // view, world and projection to the device again once its state has been dropped.
    PushMatrices(*device);
    device->InvalidateState();
    PopMatrices(*device);
}

extern "C" void GL_CUSTOM_ClearWithSkybox(mono_bool clearDepth, MonoObject* cameraObject)
{
    GfxDevice* device = Device();
    Camera* camera = NativeObjectFromManagedIfExists<Camera>(cameraObject);
    // A camera without a skybox material of its own ends the call here, so depth is not cleared
    // either, even when clearDepth is set.
    if (device == nullptr || camera == nullptr || camera->GetSkyboxMaterial() == nullptr)
        return;
    // The sky is drawn with the camera's own matrices, so they are set before anything is
    // rendered. This body does not put the previous ones back: a script that needs them must push
    // and pop around the call.
    device->SetProjectionMatrix(camera->GetProjectionMatrix());
    device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    // Depth and stencil are cleared before the sky is drawn. The zero colour is only a filler
    // argument, since the colour flag is not set.
    if (clearDepth != 0)
        device->Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    camera->RenderSkyboxIfNeeded();
}

// ---------------------------------------------------------------------------
// GL: primitives

extern "C" void GL_CUSTOM_Begin(int mode)
{
    // The accepted numbers are those of the OpenGL primitive modes: 1 for lines, 4 for triangles,
    // 5 for a strip and 7 for quads. Any other value, such as 0 or 6, records an exception and
    // returns before the device is asked for. A bad mode is therefore reported even without a
    // device, and no primitive is begun.
    int primitive;
    switch (mode)
    {
    case 4: primitive = kPrimitiveTriangles; break;
    case 5: primitive = kPrimitiveTriangleStripDeprecated; break;
    case 7: primitive = kPrimitiveQuads; break;
    case 1: primitive = kPrimitiveLines; break;
    default: return RecordNivexException("Invalid mode for GL.Begin");
    }
    if (GfxDevice* device = Device())
        device->ImmediateBegin(primitive);
}

extern "C" void GL_CUSTOM_End()
{
    if (GfxDevice* device = Device())
        device->ImmediateEnd();
}

extern "C" void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = Device())
        device->ImmediateVertex(x, y, z);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    if (GfxDevice* device = Device())
        device->ImmediateVertex(v->x, v->y, v->z);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_Color(const ColorRGBAf* c)
{
    if (GfxDevice* device = Device())
        device->ImmediateColor(c->r, c->g, c->b, c->a);
}

// This device keeps two coordinates per unit: z is dropped.
extern "C" void GL_CUSTOM_TexCoord2(float x, float y)
{
    // No unit is passed: this call addresses the texture units together, while the MultiTexCoord
    // entry points address one. The TexCoord variants that take a z end up here as well.
    if (GfxDevice* device = Device())
        device->ImmediateTexCoordAll(x, y);
}

extern "C" void GL_CUSTOM_TexCoord3(float x, float y, float)
{
    GL_CUSTOM_TexCoord2(x, y);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_TexCoord(const Vector3f* v)
{
    GL_CUSTOM_TexCoord2(v->x, v->y);
}

extern "C" void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    MultiTexCoord(unit, x, y);
}

extern "C" void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float)
{
    MultiTexCoord(unit, x, y);
}

extern "C" void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* v)
{
    MultiTexCoord(unit, v->x, v->y);
}

// ---------------------------------------------------------------------------
// Graphics

extern "C" void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* meshObject, const Vector3f* position,
                                                                    const Quaternionf* rotation, int materialIndex)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(meshObject);
    if (mesh == nullptr)
        return;
    // An immediate draw uses the channels of the pass the script set last. Without one, the
    // message is logged and nothing is drawn. This lookup comes before the device test, so a
    // forgotten SetPass is reported even where there is no device.
    const ChannelAssigns* channels = ScriptLastPassChannelsOrLog("DrawMesh requires material.SetPass before!");
    if (channels != nullptr && Device() != nullptr)
        DrawMeshWithPositionRotation(*channels, *mesh, *position, *rotation, materialIndex);
}

// Makes the same checks in the same order as DrawMeshNow1. The full matrix can also carry scale or
// shear, which a position and a rotation cannot express.
extern "C" void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* meshObject, const Matrix4x4f* matrix,
                                                                    int materialIndex)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(meshObject);
    if (mesh == nullptr)
        return;
    const ChannelAssigns* channels = ScriptLastPassChannelsOrLog("DrawMesh requires material.SetPass before!");
    if (channels != nullptr && Device() != nullptr)
        DrawMeshWithMatrix(*channels, *mesh, *matrix, materialIndex);
}

namespace
{
// A one-frame renderer for the camera (every camera for null). The material
// goes in as the wrapper's instance ID only: a destroyed one is not detected
// here and later resolves to nothing.
template <class Record>
void QueueMesh(const Record& arguments, const Matrix4x4f& matrix, mono_bool castShadows, mono_bool receiveShadows)
{
    Camera* camera = NativeObjectFromManagedIfExists<Camera>(arguments.camera);
    Mesh* mesh = NativeObjectFromManagedIfExists<Mesh>(arguments.mesh);
    PPtr<Material> material = PPtrOfWrapper<Material>(arguments.material);
    // Nothing is drawn during this call, so the script needs no active pass, unlike with the
    // DrawMeshNow bodies.
    IntermediateRenderer* renderer = new IntermediateRenderer(matrix, mesh, material, arguments.layer, castShadows != 0,
                                                              receiveShadows != 0, arguments.submeshIndex);
    // The property block is optional. It has to be set before the renderer is queued, because this
    // body does not touch the renderer after that.
    if (const MaterialPropertyBlock* block = ScriptPropertyBlockFromManaged(arguments.properties))
        renderer->SetPropertyBlock(*block);
    // The renderer is handed over here, and this function neither keeps nor deletes it.
    AddIntermediateRenderer(renderer, camera);
}
} // namespace

extern "C" void Graphics_CUSTOM_Internal_DrawMeshMatrix(const DrawMeshMatrixArgumentsNative* arguments,
                                                       mono_bool castShadows, mono_bool receiveShadows)
{
    QueueMesh(*arguments, arguments->matrix, castShadows, receiveShadows);
}

extern "C" void Graphics_CUSTOM_Internal_DrawMeshTR(const DrawMeshTRArgumentsNative* arguments, mono_bool castShadows,
                                                   mono_bool receiveShadows)
{
    // The TR form is turned into a matrix so that both kinds of record share one path through
    // QueueMesh. The matrix holds rotation and translation only, so this form always draws at unit
    // scale.
    Matrix4x4f matrix;
    matrix.MakeRotationTranslation(arguments->position, arguments->rotation);
    QueueMesh(*arguments, matrix, castShadows, receiveShadows);
}

extern "C" void Graphics_CUSTOM_Blit(MonoObject* source, MonoObject* destination)
{
    // Source and destination are looked up without a check here, so a null for either one reaches
    // BlitCopy, which decides what it means.
    if (Device() != nullptr)
        ImageFilters::BlitCopy(NativeObjectFromManagedIfExists<Texture>(source),
                               NativeObjectFromManagedIfExists<RenderTexture>(destination));
}

extern "C" void Graphics_CUSTOM_Internal_BlitMaterial(MonoObject* source, MonoObject* destination,
                                                     MonoObject* materialObject, int pass)
{
    Material* material = NativeObjectFromManagedIfExists<Material>(materialObject);
    // The material is the one argument this blit refuses to go without. The test comes before the
    // device test, so the error is logged even when there is no device.
    if (material == nullptr)
    {
        LogGraphicsBindingError("Graphics.Blit: material is null");
        return;
    }
    if (Device() != nullptr)
        ImageFilters::Blit(NativeObjectFromManagedIfExists<Texture>(source),
                           NativeObjectFromManagedIfExists<RenderTexture>(destination), material, pass);
}

extern "C" void Graphics_CUSTOM_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination,
                                                     MonoObject* materialObject, MonoArray* offsets)
{
    Material* material = NativeObjectFromManagedIfExists<Material>(materialObject);
    if (material == nullptr)
    {
        LogGraphicsBindingError("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int count = ManagedArrayLengthOrZero(offsets);
    // The pointer leads straight into the managed array, with no copy made, so it is meant for
    // this call only. Vector2f must have the size of the managed element. For a null or empty
    // array no address is taken, and the filter gets null with a count of 0.
    const Vector2f* elements =
        count > 0 ? reinterpret_cast<const Vector2f*>(mono_array_addr_with_size(offsets, sizeof(Vector2f), 0)) : nullptr;
    if (Device() != nullptr)
        ImageFilters::BlitMultiTap(NativeObjectFromManagedIfExists<Texture>(source),
                                   NativeObjectFromManagedIfExists<RenderTexture>(destination), material, elements,
                                   count);
}

extern "C" void Graphics_CUSTOM_DrawTexture(const DrawTextureArgumentsNative* arguments)
{
    if (Device() == nullptr)
        return;
    DrawGUITexture(arguments->screenRect, NativeObjectFromManagedIfExists<Texture>(arguments->texture),
                   arguments->sourceRect, arguments->leftBorder, arguments->rightBorder, arguments->topBorder,
                   arguments->bottomBorder, arguments->color, NativeObjectFromManagedIfExists<Material>(arguments->material));
}

extern "C" void Graphics_CUSTOM_SetupVertexLights(MonoArray* lightArray)
{
    const int count = ManagedArrayLengthOrZero(lightArray);
    // There is one slot for each array element. An entry that resolves to no light stays null and
    // keeps its place, so the indices match the script's array and count is its full length.
    std::vector<Light*> lights(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
        lights[size_t(i)] = NativeObjectFromManagedIfExists<Light>(GetManagedArrayReference(lightArray, i));
    if (Device() != nullptr)
        SetupVertexLightsWithAmbient(lights.data(), count);
}

// ---------------------------------------------------------------------------
// GeometryUtility

namespace
{
const int kFrustumPlaneCount = 6;
// The plane mask is 32 bits wide: planes past the 32nd are not tested.
const int kMaxTestedPlanes = 32;

// Tells whether the box lies wholly on the negative side of the plane. A box that only touches the
// plane is not behind it: with normal (1, 0, 0) through the origin and extent 1, a centre at x =
// -3 gives -3 + 1 = -2 and is behind, while x = -1 gives 0 and is not.
bool IsBoxBehind(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    // This is how far the box extends from its centre along the normal. The absolute values pick
    // the corner farthest in that direction whatever the signs of the normal: (0.6, -0.8, 0) with
    // extent (1, 2, 3) gives 0.6 + 1.6 + 0 = 2.2.
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return plane.GetDistanceToPoint(box.m_Center) + reach < 0.0f;
}

// Gives the address of element 0 inside the managed array, so writes through it change the
// script's own planes. The array must not be empty, and both callers check its length first.
Plane* PlaneElements(MonoArray* planes)
{
    return reinterpret_cast<Plane*>(mono_array_addr_with_size(planes, sizeof(Plane), 0));
}
} // namespace

extern "C" void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* matrix)
{
    if (planes == nullptr)
        return RecordNullReferenceException();
    // Six planes are written: a shorter array (reachable by reflection)
    // would be written past its end.
    const int count = ManagedArrayLength(planes);
    if (count < kFrustumPlaneCount)
        return RecordArgumentException("GeometryUtility.ExtractPlanes needs an array of at least 6 planes, got %d",
                                       count);
    // The planes are built in a local buffer and then copied, so the managed array is written only
    // after extraction has finished. In a longer array the elements from index 6 on keep their
    // values.
    Plane extracted[kFrustumPlaneCount];
    ExtractProjectionPlanes(*matrix, extracted);
    Plane* out = PlaneElements(planes);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        out[i] = extracted[i];
}

// Answers 1 unless some plane has the whole box behind it, so a null or empty array also gives 1.
// The test is conservative: a box outside the frustum near an edge or corner may be behind no
// single plane and still pass.
extern "C" mono_bool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    // An array of 40 planes is tested up to index 31, and the other eight have no influence on the
    // answer.
    int count = ManagedArrayLengthOrZero(planes);
    if (count > kMaxTestedPlanes)
        count = kMaxTestedPlanes;
    const Plane* elements = count > 0 ? PlaneElements(planes) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (IsBoxBehind(*bounds, elements[i]))
            return 0;
    }
    return 1;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Graphics.entries.inc"
