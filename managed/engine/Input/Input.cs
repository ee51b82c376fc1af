using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    public enum TouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    }

    // The device's orientation as the operating system numbers it.
    public enum DeviceOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        FaceUp = 5,
        FaceDown = 6,
    }

    // One finger on the screen during the last frame; positions in screen
    // pixels with the origin at the bottom left.
    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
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
    }

    // One accelerometer sample and the time since the one before it.
    [StructLayout(LayoutKind.Sequential)]
    public struct AccelerationEvent
    {
        private Vector3 m_Acceleration;
        private float m_TimeDelta;

        public Vector3 acceleration { get { return m_Acceleration; } }
        public float deltaTime { get { return m_TimeDelta; } }
    }

    // The frame's input: keys, the virtual axes and buttons, the mouse the
    // touches drive, the touches themselves and the accelerometer.
    public sealed class Input
    {
        public static bool GetKey(string name) { return GetKeyString(name); }
        public static bool GetKeyDown(string name) { return GetKeyDownString(name); }
        public static bool GetKeyUp(string name) { return GetKeyUpString(name); }
        public static bool GetKey(int key) { return GetKeyInt(key); }
        public static bool GetKeyDown(int key) { return GetKeyDownInt(key); }
        public static bool GetKeyUp(int key) { return GetKeyUpInt(key); }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool GetKeyInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool GetKeyDownInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool GetKeyUpInt(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool GetKeyString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool GetKeyDownString(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool GetKeyUpString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxis(string axisName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxisRaw(string axisName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButton(string buttonName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButtonDown(string buttonName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButtonUp(string buttonName);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButton(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonDown(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonUp(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetInputAxes();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] GetJoystickNames();

        public static extern Vector3 mousePosition { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool anyKey { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool anyKeyDown { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string inputString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 acceleration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int touchCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool multiTouchEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern DeviceOrientation deviceOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AccelerationEvent GetAccelerationEvent(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Touch GetTouch(int index);

        // Snapshots: later frames do not change the arrays.
        public static AccelerationEvent[] GetAllAccelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                AccelerationEvent[] events = new AccelerationEvent[count];
                for (int i = 0; i < count; i++)
                    events[i] = GetAccelerationEvent(i);
                return events;
            }
        }

        public static Touch[] GetAllTouches
        {
            get
            {
                int count = touchCount;
                Touch[] result = new Touch[count];
                for (int i = 0; i < count; i++)
                    result[i] = GetTouch(i);
                return result;
            }
        }

        // Tracked devices: none on this platform, so always zero.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Quaternion GetRotation(int deviceID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector3 GetPosition(int deviceID);
    }
}
