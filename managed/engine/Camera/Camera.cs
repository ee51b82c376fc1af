using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // What a camera clears before it draws.
    public enum CameraClearFlags
    {
        Skybox = 1,
        SolidColor = 2,
        Depth = 3,
        Nothing = 4,
    }

    // -1 follows the player settings; the others name a path.
    public enum RenderingPath
    {
        UsePlayerSettings = -1,
        VertexLit = 0,
        Forward = 1,
        DeferredLighting = 2,
    }

    // Which depth textures a camera produces (bits).
    public enum DepthTextureMode
    {
        None = 0,
        Depth = 1,
        DepthNormals = 2,
    }

    // A view of the scene from its game object's transform: projection,
    // viewport, clearing, target texture, the conversions between screen,
    // viewport and world coordinates, and rendering on demand.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Camera : Behaviour
    {
        public Camera() { }

        public extern float fieldOfView { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float nearClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float farClipPlane { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float orthographicSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool orthographic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float aspect { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int cullingMask { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CameraClearFlags clearFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderingPath renderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderingPath actualRenderingPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern DepthTextureMode depthTextureMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTexture targetTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float[] layerCullDistances { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Second names kept for older scripts.
        public float fieldOfViewAlias { get { return fieldOfView; } set { fieldOfView = value; } }
        public float nearClipPlaneAlias { get { return nearClipPlane; } set { nearClipPlane = value; } }
        public float farClipPlaneAlias { get { return farClipPlane; } set { farClipPlane = value; } }
        public bool orthographicAlias { get { return orthographic; } set { orthographic = value; } }
        public static Camera mainAlias { get { return main; } }

        public Color backgroundColor
        {
            get { Color value; INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_backgroundColor(ref Color value);

        public Rect rect
        {
            get { Rect value; INTERNAL_get_rect(out value); return value; }
            set { INTERNAL_set_rect(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_rect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_rect(ref Rect value);

        public Rect pixelRect
        {
            get { Rect value; INTERNAL_get_pixelRect(out value); return value; }
            set { INTERNAL_set_pixelRect(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_pixelRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_pixelRect(ref Rect value);

        public extern float pixelWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float pixelHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Vector3 velocity { get { Vector3 value; INTERNAL_get_velocity(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_velocity(out Vector3 value);

        public Matrix4x4 cameraToWorldMatrix { get { Matrix4x4 value; INTERNAL_get_cameraToWorldMatrix(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_cameraToWorldMatrix(out Matrix4x4 value);

        public Matrix4x4 worldToCameraMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToCameraMatrix(out value); return value; }
            set { INTERNAL_set_worldToCameraMatrix(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_worldToCameraMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_worldToCameraMatrix(ref Matrix4x4 value);

        public Matrix4x4 projectionMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_projectionMatrix(out value); return value; }
            set { INTERNAL_set_projectionMatrix(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_projectionMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_projectionMatrix(ref Matrix4x4 value);

        public void ResetWorldToCameraMatrix() { INTERNAL_CALL_ResetWorldToCameraMatrix(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ResetWorldToCameraMatrix(Camera self);
        public void ResetProjectionMatrix() { INTERNAL_CALL_ResetProjectionMatrix(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ResetProjectionMatrix(Camera self);
        public void ResetAspect() { INTERNAL_CALL_ResetAspect(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ResetAspect(Camera self);

        public Vector3 WorldToScreenPoint(Vector3 position) { Vector3 result; INTERNAL_CALL_WorldToScreenPoint(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_WorldToScreenPoint(Camera self, ref Vector3 position, out Vector3 result);
        public Vector3 WorldToViewportPoint(Vector3 position) { Vector3 result; INTERNAL_CALL_WorldToViewportPoint(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_WorldToViewportPoint(Camera self, ref Vector3 position, out Vector3 result);
        public Vector3 ViewportToWorldPoint(Vector3 position) { Vector3 result; INTERNAL_CALL_ViewportToWorldPoint(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ViewportToWorldPoint(Camera self, ref Vector3 position, out Vector3 result);
        public Vector3 ScreenToWorldPoint(Vector3 position) { Vector3 result; INTERNAL_CALL_ScreenToWorldPoint(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ScreenToWorldPoint(Camera self, ref Vector3 position, out Vector3 result);
        public Vector3 ScreenToViewportPoint(Vector3 position) { Vector3 result; INTERNAL_CALL_ScreenToViewportPoint(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ScreenToViewportPoint(Camera self, ref Vector3 position, out Vector3 result);
        public Vector3 ViewportToScreenPoint(Vector3 position) { Vector3 result; INTERNAL_CALL_ViewportToScreenPoint(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ViewportToScreenPoint(Camera self, ref Vector3 position, out Vector3 result);
        public Ray ViewportPointToRay(Vector3 position) { Ray result; INTERNAL_CALL_ViewportPointToRay(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ViewportPointToRay(Camera self, ref Vector3 position, out Ray result);
        public Ray ScreenPointToRay(Vector3 position) { Ray result; INTERNAL_CALL_ScreenPointToRay(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ScreenPointToRay(Camera self, ref Vector3 position, out Ray result);

        public static extern Camera main { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera current { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Camera[] allCameras { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetScreenWidth();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetScreenHeight();
        
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsFiltered(Object obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Render();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RenderDontRestore();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RenderWithShader(Shader shader, string replacementTag);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetReplacementShader(Shader shader, string replacementTag);
        public void ResetReplacementShader() { INTERNAL_CALL_ResetReplacementShader(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ResetReplacementShader(Camera self);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DoClear();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetupCurrent(Camera cur);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CopyFrom(Camera other);

        // All six faces unless a face mask says otherwise.
        public bool RenderToCubemap(Cubemap cubemap) { return Internal_RenderToCubemapTexture(cubemap, 63); }
        public bool RenderToCubemap(Cubemap cubemap, int faceMask) { return Internal_RenderToCubemapTexture(cubemap, faceMask); }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern bool Internal_RenderToCubemapTexture(Cubemap cubemap, int faceMask);
        public bool RenderToCubemap(RenderTexture cubemap) { return Internal_RenderToCubemapRT(cubemap, 63); }
        public bool RenderToCubemap(RenderTexture cubemap, int faceMask) { return Internal_RenderToCubemapRT(cubemap, faceMask); }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern bool Internal_RenderToCubemapRT(RenderTexture cubemap, int faceMask);
    }
}
