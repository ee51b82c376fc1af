namespace NivexEngine
{
    // What the pointer found: the game object that receives the messages and
    // the camera it was found through.
    internal struct MouseHitRecord
    {
        internal GameObject target;
        internal Camera camera;

        internal MouseHitRecord(GameObject target, Camera camera)
        {
            this.target = target;
            this.camera = camera;
        }

        internal void SendMessage(string name)
        {
            target.SendMessage(name, null, 1);
        }

        // Engine-object equality: a destroyed target equals null.
        public static bool operator ==(MouseHitRecord a, MouseHitRecord b)
        {
            return a.target == b.target && a.camera == b.camera;
        }

        public static bool operator !=(MouseHitRecord a, MouseHitRecord b) { return !(a == b); }

        public override bool Equals(object other) { return other is MouseHitRecord && this == (MouseHitRecord)other; }
        public override int GetHashCode() { return 0; }

        // Valid while both the target and the camera are alive.
        public static implicit operator bool(MouseHitRecord record)
        {
            return record.target != null && record.camera != null;
        }
    }

    // Turns the mouse (on the device, the first touch) into messages on the
    // game objects under it: one channel for screen-space GUI elements and
    // one for the physics scene, tracked independently. The player calls
    // DispatchMouseMessages once per frame before the scripts' Update and
    // after the GUI has had the frame's input events: a press starts the
    // GUI's mouse-used flag afresh, so the flag read here says whether a GUI
    // control took or covers this touch, wherever the touch before it was.
    public static class MouseMessageDispatcher
    {
        const int kGUIElementChannel = 0;
        const int kPhysicsChannel = 1;
        // Layer 2 is never hit by the pointer's ray.
        const int kIgnoredLayerBit = 4;

        static readonly MouseHitRecord[] m_LastHit = new MouseHitRecord[2];
        static readonly MouseHitRecord[] m_MouseDownHit = new MouseHitRecord[2];

        public static void DispatchMouseMessages()
        {
            MouseHitRecord[] hits = new MouseHitRecord[2];
            Vector3 position = Input.mousePosition;
            Camera[] cameras = Camera.allCameras;
            if (!GUIUtility.GetMouseUsed())
            {
                foreach (Camera camera in cameras)
                    FindUnderPointer(camera, position, hits);
            }
            for (int i = 0; i < 2; ++i)
                SendChannel(i, hits[i]);
        }

        // Later cameras overwrite what earlier ones found.
        static void FindUnderPointer(Camera camera, Vector3 position, MouseHitRecord[] hits)
        {
            if (!camera.pixelRect.Contains(position))
                return;
            GUILayer layer = camera.GetComponent(typeof(GUILayer)) as GUILayer;
            if (layer != null)
            {
                GUIElement element = layer.HitTest(position);
                if (element != null)
                    hits[kGUIElementChannel] = new MouseHitRecord(element.gameObject, camera);
            }
            float far = camera.farClipPlane;
            if (far > 0)
            {
                Ray ray = camera.ScreenPointToRay(position);
                RaycastHit hit;
                if (Physics.Raycast(ray, out hit, far, camera.cullingMask & ~kIgnoredLayerBit))
                {
                    Rigidbody body = hit.rigidbody;
                    GameObject target = body != null ? body.gameObject : hit.collider.gameObject;
                    hits[kPhysicsChannel] = new MouseHitRecord(target, camera);
                    return;
                }
            }
            // A camera that clears the colour hides what earlier ones found.
            CameraClearFlags flags = camera.clearFlags;
            if (flags == CameraClearFlags.Skybox || flags == CameraClearFlags.SolidColor)
                hits[kPhysicsChannel] = new MouseHitRecord();
        }

        static void SendChannel(int i, MouseHitRecord hit)
        {
            bool down = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);
            MouseHitRecord pressed = down ? hit : held ? m_MouseDownHit[i] : new MouseHitRecord();
            m_MouseDownHit[i] = Advance(m_MouseDownHit[i], pressed, "OnMouseUp", "OnMouseDown", "OnMouseDrag");
            m_LastHit[i] = Advance(m_LastHit[i], hit, "OnMouseExit", "OnMouseEnter", "OnMouseOver");
        }

        // One record's change: the same record again gets the staying
        // message; else the old one gets the leaving message, then the new
        // one the arriving and the staying messages. Answers the new record.
        static MouseHitRecord Advance(MouseHitRecord old, MouseHitRecord now, string leave, string arrive, string stay)
        {
            if (now == old)
            {
                if (now)
                    now.SendMessage(stay);
                return now;
            }
            if (old)
                old.SendMessage(leave);
            if (now)
            {
                now.SendMessage(arrive);
                now.SendMessage(stay);
            }
            return now;
        }
    }
}
