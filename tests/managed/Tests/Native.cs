using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexTests
{
    // Internal calls that the test programs register for these tests.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseNullReference();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseNullReferenceFormat(string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseIndexOutOfRange(string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseSecurity(string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseNivex(string message);
        // Records an exception while a native object with a destructor is alive.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseWhileHoldingProbe(string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool ProbeDestroyed();
        // Allocates in a loop until the collector has run twice inside the body.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CollectionsInsideABody();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern NivexEngine.Object CreateEngineObject();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyEngineObject(NivexEngine.Object target);
        // Converts the argument as every instance binding converts `this`.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NativeInstanceID(NivexEngine.Object target);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] EngineInternalCallNames();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ReportError(string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string LastReviewRequest();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EmptyCall();
        // Native curves of managed AnimationCurve objects not freed yet.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int LiveAnimationCurves();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FeedTouch(long identity, int phase, float x, float y, double time);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetKeyState(int key, bool down);
        // The repaint's touch step and the axis update of the frame.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndInputFrame();
        // The end of the frame.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void NextInputFrame();

        // Device state behind the device calls.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsMoviePlaying();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int PlayerPauseState();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int VibrationCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float LocationAccuracy();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float LocationDistanceFilter();
        // The platform's reachability flags from now on (a failed read when not readable).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetReachabilityFlags(bool readable, int flags);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RestoreReachability();

        // Drawing state the drawing tests read behind the managed calls.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int InternPropertyNameUtf8(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RegisteredKeywordCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GlobalKeywordMask();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int PropertyBlockUsedBytes(NivexEngine.MaterialPropertyBlock block);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] RendererSubsetIndices(NivexEngine.Renderer renderer);
        // Count, then layer, sub-mesh, cast, receive, material ID and block bytes of each queued renderer.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] QueuedRenderers(NivexEngine.Camera camera);
        // A texture's readable and read-access flags; the global screen-read permission.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetTextureAccess(NivexEngine.Texture2D texture, bool readable, bool readAllowed);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetScreenReadAllowed(bool allowed);

        // The headless target (HeadlessTarget.cpp): 128 x 128 pixels, GL calls recorded.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasHeadlessTarget();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearTarget(float r, float g, float b, float a);
        // r | g << 8 | b << 16 | a << 24 of the pixel at GUI position (x, y), origin top left.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ReadTargetPixel(int x, int y);
        // GL light index as the context holds it: on (1) or off (0), then its diffuse r, g, b, a.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float[] GLLightState(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RecordedGLCallCount(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearRecordedGLCalls();
        // Every camera rendered once, as a player frame renders them.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RenderAllCameras();
        // GUI frames: events queued with the manager, its two per-frame passes,
        // the real time of queued events, and the last repaint's quads (twelve
        // floats each: rect, uv, colour bytes; text with uv 0).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIQueueEvent(int type, float x, float y, int button, int modifiers, int character, int keyCode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUISendQueuedEvents();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIRepaint();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetRealTime(double seconds);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float[] GUIFrameQuads();
        // The scripted on-screen keyboard: installed on request, typed into,
        // closed with done; the last opening's flags (bit 0 secure, bit 1
        // auto-correction; -1 before any).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UseScriptedKeyboard(bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardType(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardPressDone();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int KeyboardShownFlags();
        // An RGBA texture: `border` outer texels of one colour, the rest another.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern NivexEngine.Texture2D MakeFramedTexture(int width, int height, int border, int borderColor, int innerColor);

        // The fog mode passes read, a global shader vector, and the render
        // manager's list (1 on-screen, 2 off-screen, 0 none) and index of a camera.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GlobalFogMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float[] GlobalShaderVector(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] CameraListPlace(NivexEngine.Camera camera);
        // A screen manager of the two sides, the phone's own or one listing
        // 320 x 480 at 60 Hz and 640 x 960 at 30 Hz; 0 x 0 removes it.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetScreenPhysicalSize(int width, int height, bool listing);
        // The last resolution request's refresh rate r, as -1 - r when it asked for full screen.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int PendingScreenRefreshRate();

        // The review prompt's entry point, imported from the executable.
        [DllImport("__Internal")]
        public static extern void _askForReview(string title, string message, string storeUrl);
    }

    // Declared but never registered: the manifest check must report it.
    public static class Unregistered
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void NotInTheTable();
    }
}
