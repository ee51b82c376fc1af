using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Laid out as the native Quaternionf: vector part x, y, z, scalar w.
    // Never normalised by the managed operations; the engine's conversions to
    // Euler angles and axis-angle normalise their input themselves. The public
    // members work in degrees; the radian forms sit beside them.
    [StructLayout(LayoutKind.Sequential)]
    public struct Quaternion
    {
        // The single-precision value nearest 0.999999 (0.999998987).
        private const float kEqualityDot = 0.999999f;
        private const float kDegToRad = 0.0174532924f;
        private const float kRadToDeg = 57.29578f;

        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    case 3: return w;
                    default: throw new IndexOutOfRangeException("Invalid Quaternion index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    case 3: w = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Quaternion index!");
                }
            }
        }

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        public static float Dot(Quaternion a, Quaternion b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        }

        // Degrees; the engine converts them to radians itself.
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            Quaternion result;
            INTERNAL_CALL_AngleAxis(angle, ref axis, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis, out Quaternion value);

        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
            angle *= kRadToDeg;
        }

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            Quaternion result;
            INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection, out Quaternion value);

        public void SetFromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            this = FromToRotation(fromDirection, toDirection);
        }

        // A zero forward is logged by the engine and gives the identity.
        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
        {
            Quaternion result;
            INTERNAL_CALL_LookRotation(ref forward, ref upwards, out result);
            return result;
        }

        public static Quaternion LookRotation(Vector3 forward)
        {
            Vector3 upwards = Vector3.up;
            Quaternion result;
            INTERNAL_CALL_LookRotation(ref forward, ref upwards, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards, out Quaternion value);

        public void SetLookRotation(Vector3 view)
        {
            this = LookRotation(view, Vector3.up);
        }

        public void SetLookRotation(Vector3 view, Vector3 up)
        {
            this = LookRotation(view, up);
        }

        // t clamped to [0, 1].
        public static Quaternion Slerp(Quaternion from, Quaternion to, float t)
        {
            Quaternion result;
            INTERNAL_CALL_Slerp(ref from, ref to, t, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Slerp(ref Quaternion from, ref Quaternion to, float t, out Quaternion value);

        // t clamped to [0, 1].
        public static Quaternion Lerp(Quaternion from, Quaternion to, float t)
        {
            Quaternion result;
            INTERNAL_CALL_Lerp(ref from, ref to, t, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Lerp(ref Quaternion from, ref Quaternion to, float t, out Quaternion value);

        public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
        {
            Quaternion result;
            INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_UnclampedSlerp(ref Quaternion from, ref Quaternion to, float t, out Quaternion value);

        // No special case for equal rotations: with maxDegreesDelta > 0 the
        // quotient is +infinity and t becomes 1.
        public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
        {
            float angle = Angle(from, to);
            float t = Mathf.Min(1f, maxDegreesDelta / angle);
            return UnclampedSlerp(from, to, t);
        }

        // The conjugate: the inverse only of a unit quaternion.
        public static Quaternion Inverse(Quaternion rotation)
        {
            Quaternion result;
            INTERNAL_CALL_Inverse(ref rotation, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Inverse(ref Quaternion rotation, out Quaternion value);

        public override string ToString()
        {
            return String.Format("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
        }

        public string ToString(string format)
        {
            return String.Format("({0}, {1}, {2}, {3})", x.ToString(format), y.ToString(format), z.ToString(format), w.ToString(format));
        }

        // Degrees. Even a unit quaternion's dot with itself can fall just below
        // 1 in single precision, so this is not exactly 0 for every q with itself.
        public static float Angle(Quaternion a, Quaternion b)
        {
            float dot = Dot(a, b);
            return Mathf.Acos(Mathf.Min(Mathf.Abs(dot), 1f)) * 2f * kRadToDeg;
        }

        public Vector3 eulerAngles
        {
            get { return Internal_ToEulerRad(this) * kRadToDeg; }
            set { this = Internal_FromEulerRad(value * kDegToRad); }
        }

        // Degrees; turns about z, then x, then y.
        public static Quaternion Euler(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z) * kDegToRad);
        }

        public static Quaternion Euler(Vector3 euler)
        {
            return Internal_FromEulerRad(euler * kDegToRad);
        }

        private static Vector3 Internal_ToEulerRad(Quaternion rotation)
        {
            Vector3 result;
            INTERNAL_CALL_Internal_ToEulerRad(ref rotation, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation, out Vector3 value);

        private static Quaternion Internal_FromEulerRad(Vector3 euler)
        {
            Quaternion result;
            INTERNAL_CALL_Internal_FromEulerRad(ref euler, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler, out Quaternion value);

        private static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle);

        // Radian forms, passed to the engine without any unit conversion.

        public static Quaternion EulerRadians(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public static Quaternion EulerRadians(Vector3 euler)
        {
            return Internal_FromEulerRad(euler);
        }

        public static Quaternion FromEulerRadians(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public static Quaternion FromEulerRadians(Vector3 euler)
        {
            return Internal_FromEulerRad(euler);
        }

        public static Quaternion EulerRotationRadians(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public static Quaternion EulerRotationRadians(Vector3 euler)
        {
            return Internal_FromEulerRad(euler);
        }

        public void SetEulerRadians(float x, float y, float z)
        {
            this = FromEulerRadians(new Vector3(x, y, z));
        }

        public void SetEulerRadians(Vector3 euler)
        {
            this = EulerRadians(euler);
        }

        public Vector3 ToEulerRadians()
        {
            return Internal_ToEulerRad(this);
        }

        public Vector3 GetEulerRadians()
        {
            return Internal_ToEulerRad(this);
        }

        public static Vector3 ToEulerRadians(Quaternion rotation)
        {
            return Internal_ToEulerRad(rotation);
        }

        public void ToAxisAngleRadians(out Vector3 axis, out float angle)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
        }

        public static Quaternion AxisAngle(Vector3 axis, float angle)
        {
            Quaternion result;
            INTERNAL_CALL_AxisAngle(ref axis, angle, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle, out Quaternion value);

        public void SetAxisAngle(Vector3 axis, float angle)
        {
            this = AxisAngle(axis, angle);
        }

        public override int GetHashCode()
        {
            return FloatBits.Hash(x) ^ (FloatBits.Hash(y) << 2) ^ (FloatBits.Hash(z) >> 2) ^ (FloatBits.Hash(w) >> 1);
        }

        // Exact, with NaN equal to NaN: unlike ==, which compares rotations.
        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion q = (Quaternion)other;
            return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
        }

        // Hamilton product: rotating by lhs * rhs rotates by rhs first.
        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                                  lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                                  lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                                  lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        // Through the rotation matrix of q, which is used as given (not normalised).
        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            float x2 = rotation.x * 2f;
            float y2 = rotation.y * 2f;
            float z2 = rotation.z * 2f;
            float xx = rotation.x * x2;
            float yy = rotation.y * y2;
            float zz = rotation.z * z2;
            float xy = rotation.x * y2;
            float xz = rotation.x * z2;
            float yz = rotation.y * z2;
            float wx = rotation.w * x2;
            float wy = rotation.w * y2;
            float wz = rotation.w * z2;
            Vector3 result;
            result.x = (1f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z;
            result.y = (xy + wz) * point.x + (1f - (xx + zz)) * point.y + (yz - wx) * point.z;
            result.z = (xz - wy) * point.x + (yz + wx) * point.y + (1f - (xx + yy)) * point.z;
            return result;
        }

        // Compares rotations approximately, but without folding the sign:
        // q and -q turn the same way yet compare unequal.
        public static bool operator ==(Quaternion lhs, Quaternion rhs)
        {
            return Dot(lhs, rhs) > kEqualityDot;
        }

        public static bool operator !=(Quaternion lhs, Quaternion rhs)
        {
            return Dot(lhs, rhs) <= kEqualityDot;
        }
    }
}
