using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The records the queued mesh draws hand over by reference; their field
    // order is part of the boundary (checked against the native twins when
    // the engine starts).
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshTRArguments
    {
        public MaterialPropertyBlock properties;
        public Material material;
        public Mesh mesh;
        public Camera camera;
        public int layer;
        public int submeshIndex;
        public Quaternion rotation;
        public Vector3 position;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshMatrixArguments
    {
        public MaterialPropertyBlock properties;
        public Material material;
        public Mesh mesh;
        public Camera camera;
        public int layer;
        public int submeshIndex;
        public Matrix4x4 matrix;
    }

    // Meshes queued for the cameras or drawn at once, screen-space textures
    // and blits.
    public sealed class Graphics
    {
        public Graphics() { }

        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer)
        {
            DrawMesh(mesh, position, rotation, material, layer, null, 0, null);
        }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera)
        {
            DrawMesh(mesh, position, rotation, material, layer, camera, 0, null);
        }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera, int submeshIndex)
        {
            DrawMesh(mesh, position, rotation, material, layer, camera, submeshIndex, null);
        }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties)
        {
            DrawMesh(mesh, position, rotation, material, layer, camera, submeshIndex, properties, true, true);
        }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties, bool castShadows, bool receiveShadows)
        {
            Internal_DrawMeshTRArguments arguments = new Internal_DrawMeshTRArguments();
            arguments.mesh = mesh;
            arguments.position = position;
            arguments.rotation = rotation;
            arguments.material = material;
            arguments.layer = layer;
            arguments.camera = camera;
            arguments.submeshIndex = submeshIndex;
            arguments.properties = properties;
            Internal_DrawMeshTR(ref arguments, castShadows, receiveShadows);
        }

        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer)
        {
            DrawMesh(mesh, matrix, material, layer, null, 0, null);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera)
        {
            DrawMesh(mesh, matrix, material, layer, camera, 0, null);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera, int submeshIndex)
        {
            DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, null);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties)
        {
            DrawMesh(mesh, matrix, material, layer, camera, submeshIndex, properties, true, true);
        }
        public static void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int layer, Camera camera, int submeshIndex, MaterialPropertyBlock properties, bool castShadows, bool receiveShadows)
        {
            Internal_DrawMeshMatrixArguments arguments = new Internal_DrawMeshMatrixArguments();
            arguments.mesh = mesh;
            arguments.matrix = matrix;
            arguments.material = material;
            arguments.layer = layer;
            arguments.camera = camera;
            arguments.submeshIndex = submeshIndex;
            arguments.properties = properties;
            Internal_DrawMeshMatrix(ref arguments, castShadows, receiveShadows);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_DrawMeshTR(ref Internal_DrawMeshTRArguments arguments, bool castShadows, bool receiveShadows);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_DrawMeshMatrix(ref Internal_DrawMeshMatrixArguments arguments, bool castShadows, bool receiveShadows);

        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation) { DrawMeshNow(mesh, position, rotation, -1); }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, materialIndex);
        }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix, int materialIndex)
        {
            INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, materialIndex);
        }
        public static void DrawMeshNowAlias(Mesh mesh, Vector3 position, Quaternion rotation) { DrawMeshNow(mesh, position, rotation, -1); }
        public static void DrawMeshNowAlias(Mesh mesh, Vector3 position, Quaternion rotation, int materialIndex) { DrawMeshNow(mesh, position, rotation, materialIndex); }
        public static void DrawMeshNowAlias(Mesh mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, -1); }
        public static void DrawMeshNowAlias(Mesh mesh, Matrix4x4 matrix, int materialIndex) { DrawMeshNow(mesh, matrix, materialIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_DrawMeshNow1(Mesh mesh, ref Vector3 position, ref Quaternion rotation, int materialIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh mesh, ref Matrix4x4 matrix, int materialIndex);

        public static void DrawTexture(Rect screenRect, Texture texture) { DrawTexture(screenRect, texture, null); }
        public static void DrawTexture(Rect screenRect, Texture texture, Material mat) { DrawTexture(screenRect, texture, 0, 0, 0, 0, mat); }
        public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder)
        {
            DrawTexture(screenRect, texture, leftBorder, rightBorder, topBorder, bottomBorder, null);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Material mat)
        {
            DrawTexture(screenRect, texture, new Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder)
        {
            DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, (Material)null);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Material mat)
        {
            DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, new Color32(128, 128, 128, 128), mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Color color)
        {
            DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, color, null);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Color color, Material mat)
        {
            DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, (Color32)color, mat);
        }
        private static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Color32 color, Material mat)
        {
            DrawTextureArguments arguments = new DrawTextureArguments();
            arguments.screenRect = screenRect;
            arguments.texture = texture;
            arguments.sourceRect = sourceRect;
            arguments.leftBorder = leftBorder;
            arguments.rightBorder = rightBorder;
            arguments.topBorder = topBorder;
            arguments.bottomBorder = bottomBorder;
            arguments.color = color;
            arguments.mat = mat;
            DrawTexture(ref arguments);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void DrawTexture(ref DrawTextureArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Blit(Texture source, RenderTexture dest);
        public static void Blit(Texture source, RenderTexture dest, Material mat) { Blit(source, dest, mat, -1); }
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass) { Internal_BlitMaterial(source, dest, mat, pass); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass);
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, params Vector2[] offsets)
        {
            Internal_BlitMultiTap(source, dest, mat, offsets);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetupVertexLights(Light[] lights);

        public static string deviceName { get { return SystemInfo.graphicsDeviceName; } }
        public static string deviceVendor { get { return SystemInfo.graphicsDeviceVendor; } }
        public static string deviceVersion { get { return SystemInfo.graphicsDeviceVersion; } }
        public static bool supportsVertexPrograms { get { return SystemInfo.supportsVertexPrograms; } }
    }
}
