using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Position, rotation and scale of an object and its place in the
    // hierarchy. Enumerating a transform visits its children in order.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Transform : Component, IEnumerable
    {
        const float kDegreesToRadians = 0.0174532924f;
        // Spaces of Translate and Rotate: world axes, or the transform's own.
        const int kSpaceWorld = 0;
        const int kSpaceSelf = 1;

        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_position(ref Vector3 value);

        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_localPosition(ref Vector3 value);

        public Vector3 eulerAngles
        {
            get { return rotation.eulerAngles; }
            set { rotation = Quaternion.Euler(value); }
        }

        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localEulerAngles(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_localEulerAngles(ref Vector3 value);

        public Vector3 right
        {
            get { return rotation * new Vector3(1f, 0f, 0f); }
            set { rotation = Quaternion.FromToRotation(new Vector3(1f, 0f, 0f), value); }
        }

        public Vector3 up
        {
            get { return rotation * new Vector3(0f, 1f, 0f); }
            set { rotation = Quaternion.FromToRotation(new Vector3(0f, 1f, 0f), value); }
        }

        public Vector3 forward
        {
            get { return rotation * new Vector3(0f, 0f, 1f); }
            set { rotation = Quaternion.LookRotation(value); }
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_rotation(ref Quaternion value);

        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_localRotation(ref Quaternion value);

        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_localScale(ref Vector3 value);

        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_lossyScale(out Vector3 value);

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);

        public extern Transform parent
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Transform root { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int childCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DetachChildren();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform Find(string name);

        public Transform FindChildNamed(string name)
        {
            return Find(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsChildOf(Transform parent);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetChildCount();

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 result;
            INTERNAL_CALL_TransformDirection(this, ref direction, out result);
            return result;
        }

        public Vector3 TransformDirection(float x, float y, float z)
        {
            return TransformDirection(new Vector3(x, y, z));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction, out Vector3 result);

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 result;
            INTERNAL_CALL_InverseTransformDirection(this, ref direction, out result);
            return result;
        }

        public Vector3 InverseTransformDirection(float x, float y, float z)
        {
            return InverseTransformDirection(new Vector3(x, y, z));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction, out Vector3 result);

        public Vector3 TransformPoint(Vector3 position)
        {
            Vector3 result;
            INTERNAL_CALL_TransformPoint(this, ref position, out result);
            return result;
        }

        public Vector3 TransformPoint(float x, float y, float z)
        {
            return TransformPoint(new Vector3(x, y, z));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position, out Vector3 result);

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            Vector3 result;
            INTERNAL_CALL_InverseTransformPoint(this, ref position, out result);
            return result;
        }

        public Vector3 InverseTransformPoint(float x, float y, float z)
        {
            return InverseTransformPoint(new Vector3(x, y, z));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position, out Vector3 result);

        public void Translate(Vector3 translation, int relativeTo)
        {
            if (relativeTo == kSpaceWorld)
                position = position + translation;
            else
                position = position + TransformDirection(translation);
        }


        public void Translate(Vector3 translation)
        {
            Translate(translation, kSpaceSelf);
        }

        public void Translate(float x, float y, float z)
        {
            Translate(new Vector3(x, y, z), kSpaceSelf);
        }

        public void Translate(float x, float y, float z, int relativeTo)
        {
            Translate(new Vector3(x, y, z), relativeTo);
        }


        public void Translate(Vector3 translation, Transform relativeTo)
        {
            if (relativeTo)
                position = position + relativeTo.TransformDirection(translation);
            else
                position = position + translation;
        }

        public void Translate(float x, float y, float z, Transform relativeTo)
        {
            Translate(new Vector3(x, y, z), relativeTo);
        }

        public void Rotate(Vector3 eulerAngles, int relativeTo)
        {
            Quaternion q = Quaternion.Euler(eulerAngles.x, eulerAngles.y, eulerAngles.z);
            if (relativeTo == kSpaceSelf)
                localRotation = localRotation * q;
            else
                rotation = rotation * (Quaternion.Inverse(rotation) * q * rotation);
        }


        public void Rotate(Vector3 eulerAngles)
        {
            Rotate(eulerAngles, kSpaceSelf);
        }

        public void Rotate(float xAngle, float yAngle, float zAngle)
        {
            Rotate(new Vector3(xAngle, yAngle, zAngle), kSpaceSelf);
        }

        public void Rotate(float xAngle, float yAngle, float zAngle, int relativeTo)
        {
            Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo);
        }


        // axis and angle in degrees.
        public void Rotate(Vector3 axis, float angle, int relativeTo)
        {
            if (relativeTo == kSpaceSelf)
                RotateAround(transform.TransformDirection(axis), angle * kDegreesToRadians);
            else
                RotateAround(axis, angle * kDegreesToRadians);
        }


        public void Rotate(Vector3 axis, float angle)
        {
            Rotate(axis, angle, kSpaceSelf);
        }

        // Turns about a world axis through point; angle in degrees.
        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            Quaternion q = Quaternion.AngleAxis(angle, axis);
            position = point + q * (position - point);
            RotateAround(axis, angle * kDegreesToRadians);
        }

        // World-space axis, angle in radians.
        public void RotateAround(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAround(this, ref axis, angle);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle);

        // Local-space axis, angle in radians.
        public void RotateAroundLocal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle);

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp);
        }

        public void LookAt(Vector3 worldPosition)
        {
            LookAt(worldPosition, new Vector3(0f, 1f, 0f));
        }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Transform target)
        {
            LookAt(target, new Vector3(0f, 1f, 0f));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp);

        public IEnumerator GetEnumerator()
        {
            return new TransformChildEnumerator(this);
        }

        // Reads the child count at every step, so children added or removed
        // while it runs are seen.
        sealed class TransformChildEnumerator : IEnumerator
        {
            Transform outer;
            int currentIndex = -1;

            internal TransformChildEnumerator(Transform outer)
            {
                this.outer = outer;
            }

            public object Current
            {
                get { return outer.GetChild(currentIndex); }
            }

            public bool MoveNext()
            {
                int childCount = outer.childCount;
                return ++currentIndex < childCount;
            }

            public void Reset()
            {
                currentIndex = -1;
            }
        }
    }
}
