// Internal-call bodies of cameras: settings, matrices, conversions between
// screen, viewport and world points, and rendering from scripts.

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The shared way from a managed self to its camera. On failure the exception is already recorded,
// so bodies test for null and return a neutral value. Other object arguments, such as textures and
// shaders, use NativeObjectFromManagedIfExists instead, because a missing one is either allowed or
// reported differently.
Camera* Self(MonoObject* self)
{
    return NativeObjectOrRecord<Camera>(self);
}

// Appends a camera list's live cameras.
void AppendCameras(const RenderManager::CameraList& list, std::vector<Camera*>& out)
{
    // The reference is resolved once into live, and that same pointer is tested and stored.
    // Entries whose camera is gone are skipped, so the output has no null holes and may be shorter
    // than the list.
    for (const PPtr<Camera>& camera : list)
        if (Camera* live = camera)
            out.push_back(live);
}
} // namespace

// Defines a getter and setter pair for one float property. The member argument is pasted into both
// function names, so it must be spelled as the registered entry expects, while getter and setter
// name Camera methods. With no live camera the getter returns 0.0f and the setter does nothing.
#define NIVEX_CAMERA_FLOAT(member, getter, setter)                                                            \
    extern "C" float Camera_CUSTOM_get_##member(MonoObject* self)                                             \
    {                                                                                                         \
        Camera* camera = Self(self);                                                                          \
        return camera != nullptr ? camera->getter() : 0.0f;                                                   \
    }                                                                                                         \
    extern "C" void Camera_CUSTOM_set_##member(MonoObject* self, float value)                                 \
    {                                                                                                         \
        if (Camera* camera = Self(self))                                                                      \
            camera->setter(value);                                                                            \
    }

// This line yields Camera_CUSTOM_get_fieldOfView, which returns GetFov(), and
// Camera_CUSTOM_set_fieldOfView, which calls SetFov(value). The values are forwarded as they come;
// no range is checked at this level.
NIVEX_CAMERA_FLOAT(fieldOfView, GetFov, SetFov)
NIVEX_CAMERA_FLOAT(nearClipPlane, GetNear, SetNear)
NIVEX_CAMERA_FLOAT(farClipPlane, GetFar, SetFar)
NIVEX_CAMERA_FLOAT(orthographicSize, GetOrthographicSize, SetOrthographicSize)
NIVEX_CAMERA_FLOAT(depth, GetDepth, SetDepth)
NIVEX_CAMERA_FLOAT(aspect, GetAspect, SetAspect)

#define NIVEX_CAMERA_INT(member, getter, setter)                                                              \
    extern "C" int Camera_CUSTOM_get_##member(MonoObject* self)                                               \
    {                                                                                                         \
        Camera* camera = Self(self);                                                                          \
        return camera != nullptr ? static_cast<int>(camera->getter()) : 0;                                    \
    }                                                                                                         \
    extern "C" void Camera_CUSTOM_set_##member(MonoObject* self, int value)                                   \
    {                                                                                                         \
        if (Camera* camera = Self(self))                                                                      \
            camera->setter(value);                                                                            \
    }

NIVEX_CAMERA_INT(cullingMask, GetCullingMask, SetCullingMask)
NIVEX_CAMERA_INT(clearFlags, GetClearFlags, SetClearFlags)
NIVEX_CAMERA_INT(renderingPath, GetStoredRenderingPath, SetRenderingPath)
NIVEX_CAMERA_INT(depthTextureMode, GetDepthTextureMode, SetDepthTextureMode)

extern "C" mono_bool Camera_CUSTOM_get_orthographic(MonoObject* self)
{
    Camera* camera = Self(self);
    return camera != nullptr && camera->GetOrthographic() ? 1 : 0;
}

extern "C" void Camera_CUSTOM_set_orthographic(MonoObject* self, mono_bool value)
{
    if (Camera* camera = Self(self))
        camera->SetOrthographic(value != 0);
}

extern "C" int Camera_CUSTOM_get_actualRenderingPath(MonoObject* self)
{
    Camera* camera = Self(self);
    // Reads GetRenderingPath, whereas the renderingPath property above reads
    // GetStoredRenderingPath. A script can therefore see one value for the setting and another for
    // the path in use.
    return camera != nullptr ? camera->GetRenderingPath() : 0;
}

extern "C" MonoObject* Camera_CUSTOM_get_targetTexture(MonoObject* self)
{
    Camera* camera = Self(self);
    // The camera keeps its target as a PPtr, so it has to be dereferenced to an object pointer
    // before a managed object can be found or made for it.
    return camera != nullptr ? GetOrCreateManagedObject(camera->GetTargetTexture().Dereference()) : nullptr;
}

extern "C" void Camera_CUSTOM_set_targetTexture(MonoObject* self, MonoObject* texture)
{
    // A null or destroyed texture is not an error: it becomes an empty PPtr, which leaves the
    // camera with no target texture.
    if (Camera* camera = Self(self))
        camera->SetTargetTexture(PPtr<RenderTexture>(NativeObjectFromManagedIfExists<RenderTexture>(texture)));
}

extern "C" MonoArray* Camera_CUSTOM_get_layerCullDistances(MonoObject* self)
{
    Camera* camera = Self(self);
    if (camera == nullptr)
        return nullptr;
    // The element class comes from the Mono manager; if there is none, a null class is passed on.
    MonoManager* manager = MonoManagerInstanceIfExists();
    // The result is a fresh managed array holding kLayerCount floats. Scripts that change its
    // elements change their own copy, and must assign the array back to reach the camera.
    return CreateManagedArrayFromBuffer(camera->GetLayerCullDistances(), Camera::kLayerCount,
                                        manager != nullptr ? manager->GetCommonClasses().systemSingle : nullptr);
}

extern "C" void Camera_CUSTOM_set_layerCullDistances(MonoObject* self, MonoArray* distances)
{
    Camera* camera = Self(self);
    if (camera == nullptr)
        return;
    // The recorders return void, which is what allows them in a return statement here. The "%s"
    // with an empty argument gives the exception an empty message.
    if (distances == nullptr)
        return RecordNullReferenceExceptionFormat("%s", "");
    // SetLayerCullDistances receives a bare pointer without a length, so the length has to be
    // settled beforehand. An array of 31 or 33 floats is refused as a whole, and the old distances
    // stay in force.
    if (ManagedArrayLength(distances) != Camera::kLayerCount)
        return RecordNivexException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    // Passes the address of element 0. The element size given must match the managed float, since
    // Mono computes the element address from it; the floats then lie contiguously behind that
    // pointer.
    camera->SetLayerCullDistances(reinterpret_cast<const float*>(mono_array_addr_with_size(distances, sizeof(float), 0)));
}

extern "C" void Camera_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value)
{
    // Structs cross this boundary by pointer, not as return values. With no live camera *value is
    // not written, so the caller keeps what it had put there. The other INTERNAL_get_ bodies
    // behave the same way.
    if (Camera* camera = Self(self))
        *value = camera->GetBackgroundColor();
}

extern "C" void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* value)
{
    if (Camera* camera = Self(self))
        camera->SetBackgroundColor(*value);
}

extern "C" void Camera_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    if (Camera* camera = Self(self))
        *value = camera->GetNormalizedViewportRect();
}

extern "C" void Camera_CUSTOM_INTERNAL_set_rect(MonoObject* self, const Rectf* value)
{
    if (Camera* camera = Self(self))
        camera->SetNormalizedViewportRect(*value);
}

extern "C" void Camera_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value)
{
    // Works on the pixel rectangle, while the rect property above uses the normalized one. They
    // are separate calls on the camera, so a value from one must not be handed to the setter of
    // the other.
    if (Camera* camera = Self(self))
        *value = camera->GetPixelRect();
}

extern "C" void Camera_CUSTOM_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* value)
{
    if (Camera* camera = Self(self))
        camera->SetPixelRect(*value);
}

extern "C" float Camera_CUSTOM_get_pixelWidth(MonoObject* self)
{
    Camera* camera = Self(self);
    // Width and height are taken from the same rectangle that pixelRect returns, so the three
    // agree. They stay floats and are not rounded here.
    return camera != nullptr ? camera->GetPixelRect().width : 0.0f;
}

extern "C" float Camera_CUSTOM_get_pixelHeight(MonoObject* self)
{
    Camera* camera = Self(self);
    return camera != nullptr ? camera->GetPixelRect().height : 0.0f;
}

extern "C" void Camera_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    if (Camera* camera = Self(self))
        *value = camera->GetVelocity();
}

extern "C" void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    // This file gives cameraToWorldMatrix no setter; scripts change the view through
    // worldToCameraMatrix below.
    if (Camera* camera = Self(self))
        *value = camera->GetCameraToWorldMatrix();
}

extern "C" void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Camera* camera = Self(self))
        *value = camera->GetWorldToCameraMatrix();
}

extern "C" void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f* value)
{
    if (Camera* camera = Self(self))
        camera->SetWorldToCameraMatrix(*value);
}

extern "C" void Camera_CUSTOM_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Camera* camera = Self(self))
        *value = camera->GetProjectionMatrix();
}

extern "C" void Camera_CUSTOM_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f* value)
{
    if (Camera* camera = Self(self))
        camera->SetProjectionMatrix(*value);
}

extern "C" void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    if (Camera* camera = Self(self))
        camera->ResetWorldToCameraMatrix();
}

extern "C" void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    if (Camera* camera = Self(self))
        camera->ResetProjectionMatrix();
}

extern "C" void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    if (Camera* camera = Self(self))
        camera->ResetAspect();
}

// The one argument serves twice, as the end of the entry's name and as the Camera method to call,
// so the two must be spelled alike. Without a live camera *result is left as the caller set it.
#define NIVEX_CAMERA_POINT(method)                                                                            \
    extern "C" void Camera_CUSTOM_INTERNAL_CALL_##method(MonoObject* self, const Vector3f* point,            \
                                                         Vector3f* result)                                    \
    {                                                                                                         \
        if (Camera* camera = Self(self))                                                                      \
            *result = camera->method(*point);                                                                 \
    }

// Here the macro defines Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint, whose body stores
// camera->WorldToScreenPoint(*point) in *result.
NIVEX_CAMERA_POINT(WorldToScreenPoint)
NIVEX_CAMERA_POINT(WorldToViewportPoint)
NIVEX_CAMERA_POINT(ViewportToWorldPoint)
NIVEX_CAMERA_POINT(ScreenToWorldPoint)
NIVEX_CAMERA_POINT(ScreenToViewportPoint)
NIVEX_CAMERA_POINT(ViewportToScreenPoint)

extern "C" void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* point, Ray* result)
{
    // Just x and y are passed on, so z has no influence: the points (0.5, 0.5, 0) and (0.5, 0.5,
    // 9) give the same ray. ScreenPointToRay below treats its point alike.
    if (Camera* camera = Self(self))
        *result = camera->ViewportPointToRay(point->x, point->y);
}

extern "C" void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* point, Ray* result)
{
    if (Camera* camera = Self(self))
        *result = camera->ScreenPointToRay(point->x, point->y);
}

extern "C" MonoObject* Camera_CUSTOM_get_main()
{
    // There is no self here, so nothing is recorded by this body. The camera is looked up anew on
    // each call, and callers in a loop pay for it every time.
    return GetOrCreateManagedObject(FindMainCameraComponent());
}

extern "C" MonoObject* Camera_CUSTOM_get_current()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? GetOrCreateManagedObject(manager->GetCurrentCamera()) : nullptr;
}

// The on-screen list first, then the off-screen one, each in list order.
extern "C" MonoArray* Camera_CUSTOM_get_allCameras()
{
    std::vector<Camera*> cameras;
    // Without a render manager the vector stays empty, and the script is given an array of length
    // 0 rather than an error.
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        AppendCameras(manager->GetOnscreenCameras(), cameras);
        AppendCameras(manager->GetOffscreenCameras(), cameras);
    }
    MonoManager* monoManager = MonoManagerInstanceIfExists();
    // The array is sized after dead cameras were dropped. With two on-screen cameras, one of them
    // dead, and one off-screen camera, the length is 2 and the off-screen camera sits at index 1.
    MonoArray* array = NewManagedReferenceArray(
        monoManager != nullptr ? monoManager->GetCommonClasses().camera : nullptr, static_cast<int>(cameras.size()));
    // This null means that the array could not be made; it does not mean that there are no
    // cameras.
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < cameras.size(); ++i)
        SetManagedArrayReference(array, static_cast<int>(i), GetOrCreateManagedObject(cameras[i]));
    return array;
}

extern "C" float Camera_CUSTOM_GetScreenWidth()
{
    // The size comes from the screen manager and not from a camera, so a camera's target texture
    // or viewport has no effect on it. Without a manager the answer is 0.
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
}

extern "C" float Camera_CUSTOM_GetScreenHeight()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// Every object passes a live camera's filter.
extern "C" mono_bool Camera_CUSTOM_IsFiltered(MonoObject* self, MonoObject* /*object*/)
{
    // The comparison turns into 1 or 0. A dead camera answers 0 and also leaves a recorded
    // exception, because the test goes through Self.
    return Self(self) != nullptr;
}

extern "C" void Camera_CUSTOM_Render(MonoObject* self)
{
    // The plain render is the RenderWithShader call with no shader and an empty tag; all three
    // render entries meet in RenderFromScript.
    if (Camera* camera = Self(self))
        camera->RenderFromScript(Camera::kRenderFlagSetTarget, nullptr, std::string());
}

extern "C" void Camera_CUSTOM_RenderDontRestore(MonoObject* self)
{
    // Adds kRenderFlagDontRestore to the same set-target flag, which is the sole difference from
    // Render above.
    if (Camera* camera = Self(self))
        camera->RenderFromScript(Camera::kRenderFlagSetTarget | Camera::kRenderFlagDontRestore, nullptr, std::string());
}

extern "C" void Camera_CUSTOM_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    // A missing shader is passed on as null without an exception, which gives RenderFromScript the
    // same shader argument as a plain Render. The tag is converted to a std::string for the call.
    if (Camera* camera = Self(self))
        camera->RenderFromScript(Camera::kRenderFlagSetTarget, NativeObjectFromManagedIfExists<Shader>(shader),
                                 ManagedStringToStdString(tag));
}

extern "C" void Camera_CUSTOM_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    // Unlike RenderWithShader this starts no rendering; it hands the shader and tag to the camera.
    // The shader goes in as a PPtr, which is empty when the managed object is null or destroyed.
    if (Camera* camera = Self(self))
        camera->SetReplacementShader(PPtr<Shader>(NativeObjectFromManagedIfExists<Shader>(shader)),
                                     ManagedStringToStdString(tag));
}

extern "C" void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    if (Camera* camera = Self(self))
        camera->ResetReplacementShader();
}

extern "C" void Camera_CUSTOM_DoClear(MonoObject* self)
{
    if (Camera* camera = Self(self))
        camera->Clear();
}

// A live camera becomes current and sets up the device; anything else
// clears the current camera and draws to the screen again.
extern "C" void Camera_CUSTOM_SetupCurrent(MonoObject* cameraObject)
{
    // Self is avoided on purpose of the null case: null is a valid argument here, and Self would
    // record an exception for it.
    Camera* camera = NativeObjectFromManagedIfExists<Camera>(cameraObject);
    RenderManager* manager = GetRenderManagerPtr();
    // The current camera is updated before the device is set up, and also when camera is null,
    // which is how it gets cleared. If there is no render manager, the device part below still
    // runs.
    if (manager != nullptr)
        manager->SetCurrentCamera(camera);
    if (camera != nullptr)
        camera->SetupRender(Camera::kRenderFlagSetTarget);
    else
        RenderTexture::SetActive(nullptr);
}

extern "C" void Camera_CUSTOM_CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera* camera = Self(self);
    if (camera == nullptr)
        return;
    // A missing source is logged as an error, while a missing self was recorded as an exception
    // above. In both cases the destination camera keeps its settings.
    Camera* source = NativeObjectFromManagedIfExists<Camera>(other);
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    camera->CopyFrom(*source);
}

// Anything but a live cube map counts as none.
extern "C" mono_bool Camera_CUSTOM_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    Camera* camera = Self(self);
    if (camera == nullptr)
        return 0;
    // The lookup returns a general object, and CastTo yields null for other types. A live texture
    // that is no cube map therefore takes the same error path as a null argument.
    Cubemap* target = CastTo<Cubemap>(NativeObjectFromManagedIfExists(cubemap));
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    // faceMask is forwarded unchanged. A 0 result can mean a dead camera, a missing target or a
    // failed render; the first leaves a recorded exception and the second a logged error.
    return camera->RenderToCubemap(target, faceMask) ? 1 : 0;
}

extern "C" mono_bool Camera_CUSTOM_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* texture, int faceMask)
{
    Camera* camera = Self(self);
    if (camera == nullptr)
        return 0;
    // The target is a RenderTexture here, so the typed lookup is used and no CastTo is needed.
    // Rendering also goes to a different Camera method than for a Cubemap.
    RenderTexture* target = NativeObjectFromManagedIfExists<RenderTexture>(texture);
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    return camera->RenderToCubemapRT(target, faceMask) ? 1 : 0;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Camera.entries.inc"
