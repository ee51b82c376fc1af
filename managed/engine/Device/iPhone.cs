using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    public enum iPhoneScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        AutoRotation = 5,
    }

    public enum LocationServiceStatus
    {
        Stopped = 0,
        Initializing = 1,
        Running = 2,
        Failed = 3,
    }

    public enum iPhoneNetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    }

    public enum iPhoneGeneration
    {
        Unknown = 0,
        Phone1 = 1,
        Phone2 = 2,
        Phone3 = 3,
        Player1 = 4,
        Player2 = 5,
        Player3 = 6,
        Tablet1 = 7,
        Phone4 = 8,
    }

    public enum iPhoneKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
    }

    public enum iPhoneMovieControlMode
    {
        Full = 0,
        Minimal = 1,
        CancelOnTouch = 2,
        Hidden = 3,
    }

    public enum iPhoneMovieScalingMode
    {
        None = 0,
        AspectFit = 1,
        AspectFill = 2,
        Fill = 3,
    }

    // One finger of the current frame, in the layout the native side copies.
    [StructLayout(LayoutKind.Sequential)]
    public struct iPhoneTouch
    {
        private int m_FingerId;
        private Vector2 m_Position;
        private Vector2 m_PositionDelta;
        private float m_TimeDelta;
        private int m_TapCount;
        private TouchPhase m_Phase;

        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public TouchPhase phase { get { return m_Phase; } }
        public Vector2 deltaPositionAlias { get { return m_PositionDelta; } }
        public float deltaTimeAlias { get { return m_TimeDelta; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct iPhoneAccelerationEvent
    {
        private Vector3 m_Acceleration;
        private float m_TimeDelta;

        public Vector3 acceleration { get { return m_Acceleration; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public float deltaTimeAlias { get { return m_TimeDelta; } }
    }

    // The timestamp is a double aligned to 4 bytes, as the native record has it.
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    public struct LocationInfo
    {
        private float m_Latitude;
        private float m_Longitude;
        private float m_Altitude;
        private float m_HorizontalAccuracy;
        private float m_VerticalAccuracy;
        private double m_Timestamp;

        public float latitude { get { return m_Latitude; } }
        public float longitude { get { return m_Longitude; } }
        public float altitude { get { return m_Altitude; } }
        public float horizontalAccuracy { get { return m_HorizontalAccuracy; } }
        public float verticalAccuracy { get { return m_VerticalAccuracy; } }
        public double timestamp { get { return m_Timestamp; } }
    }

    public sealed class iPhoneInput
    {
        public iPhoneInput() { }

        // The count is read once: the array has the length current at the start.
        public static iPhoneTouch[] touches
        {
            get
            {
                int count = touchCount;
                iPhoneTouch[] result = new iPhoneTouch[count];
                for (int i = 0; i < count; ++i)
                    result[i] = GetTouch(i);
                return result;
            }
        }

        public static iPhoneAccelerationEvent[] accelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                iPhoneAccelerationEvent[] result = new iPhoneAccelerationEvent[count];
                for (int i = 0; i < count; ++i)
                    result[i] = GetAccelerationEvent(i);
                return result;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern iPhoneTouch GetTouch(int index);
        public static extern int touchCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool multiTouchEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern iPhoneAccelerationEvent GetAccelerationEvent(int index);
        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 acceleration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern DeviceOrientation orientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern LocationInfo lastLocation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed class iPhoneSettings
    {
        public iPhoneSettings() { }

        public static extern iPhoneScreenOrientation screenOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool verticalOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool screenCanDarken { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string uniqueIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string model { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string systemName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string systemVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern iPhoneGeneration generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern LocationServiceStatus locationServiceStatus { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool locationServiceEnabledByUser { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StartLocationServiceUpdates(float desiredAccuracyInMeters, float updateDistanceInMeters);
        public static void StartLocationServiceUpdates(float desiredAccuracyInMeters) { StartLocationServiceUpdates(desiredAccuracyInMeters, 10.0f); }
        public static void StartLocationServiceUpdates() { StartLocationServiceUpdates(10.0f, 10.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopLocationServiceUpdates();

        public static extern iPhoneNetworkReachability internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct iPhoneKeyboard_InternalConstructorHelperArguments
    {
        public string text;
        public string textPlaceholder;
        public int keyboardType;
        public int autocorrection;
        public int multiline;
        public int secure;
        public int alert;
    }

    // A script's handle on the shared on-screen keyboard. The native side
    // keeps its keyboard object in the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class iPhoneKeyboard
    {
        private IntPtr m_NativePtr;

        public iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments = new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.textPlaceholder = textPlaceholder;
            arguments.keyboardType = (int)keyboardType;
            arguments.autocorrection = autocorrection ? 1 : 0;
            arguments.multiline = multiline ? 1 : 0;
            arguments.secure = secure ? 1 : 0;
            arguments.alert = alert ? 1 : 0;
            iPhoneKeyboard_InternalConstructorHelper(arguments);
        }

        ~iPhoneKeyboard() { Destroy(); }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void iPhoneKeyboard_InternalConstructorHelper(iPhoneKeyboard_InternalConstructorHelperArguments arguments);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Destroy();

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert) { return Open(text, keyboardType, autocorrection, multiline, secure, alert, ""); }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure) { return Open(text, keyboardType, autocorrection, multiline, secure, false, ""); }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline) { return Open(text, keyboardType, autocorrection, multiline, false, false, ""); }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection) { return Open(text, keyboardType, autocorrection, false, false, false, ""); }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType) { return Open(text, keyboardType, true, false, false, false, ""); }
        public static iPhoneKeyboard Open(string text) { return Open(text, iPhoneKeyboardType.Default, true, false, false, false, ""); }

        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern bool hideInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortrait { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortraitUpsideDown { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeLeft { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeRight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Rect area { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed class iPhoneUtils
    {
        public iPhoneUtils() { }

        public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode, iPhoneMovieScalingMode scalingMode) { INTERNAL_CALL_PlayMovie(path, ref bgColor, controlMode, scalingMode); }
        public static void PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode) { PlayMovie(path, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit); }
        public static void PlayMovie(string path, Color bgColor) { PlayMovie(path, bgColor, iPhoneMovieControlMode.Full, iPhoneMovieScalingMode.AspectFit); }
        public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode, iPhoneMovieScalingMode scalingMode) { INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode); }
        public static void PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode) { PlayMovieURL(url, bgColor, controlMode, iPhoneMovieScalingMode.AspectFit); }
        public static void PlayMovieURL(string url, Color bgColor) { PlayMovieURL(url, bgColor, iPhoneMovieControlMode.Full, iPhoneMovieScalingMode.AspectFit); }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_PlayMovie(string path, ref Color bgColor, iPhoneMovieControlMode controlMode, iPhoneMovieScalingMode scalingMode);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_PlayMovieURL(string url, ref Color bgColor, iPhoneMovieControlMode controlMode, iPhoneMovieScalingMode scalingMode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Vibrate();
    }
}
