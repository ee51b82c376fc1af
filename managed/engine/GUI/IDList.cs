using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A control registered under a name: the window it was declared in (-1
    // outside windows), its ID and the script that owned the pass.
    internal sealed class GUINamedControl
    {
        public int windowID;
        public int controlID;
        public int scriptInstanceID;

        public GUINamedControl(int windowID, int controlID, int scriptInstanceID)
        {
            this.windowID = windowID;
            this.controlID = controlID;
            this.scriptInstanceID = scriptInstanceID;
        }
    }

    // A list of immediate-mode GUI control IDs whose storage is native: the
    // engine makes one per script (and one for the in-game windows) with the
    // address of that storage. IDs are unique across lists, so the shared
    // tables key on the ID alone.
    [StructLayout(LayoutKind.Sequential)]
    internal sealed class IDList
    {
        internal IntPtr m_Ptr;
        // Focusable IDs handed out in key-down passes since the last layout pass.
        internal List<int> m_FocusList = new List<int>();

        internal static Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();
        internal static Dictionary<string, GUINamedControl> s_NamedControls = new Dictionary<string, GUINamedControl>();
        internal static string s_PendingName;

        internal IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }

        internal int GetControlID(int hint, int focus)
        {
            return GetControlID(hint, focus, GUIUtility.s_NoRect);
        }

        internal int GetControlID(int hint, int focus, Rect position)
        {
            Event evt = Event.current;
            int seen = evt != null ? evt.type : 0;
            if (seen == 12)
                return -1;
            int id = CalculateNextFromHintList(hint);
            if (s_PendingName != null)
            {
                s_NamedControls[s_PendingName] = new GUINamedControl(GUI.currentWindowID, id, GUIUtility.s_OwnerInstanceID);
                s_PendingName = null;
            }
            if (seen == 8)
                return id;
            if (evt == null || evt.rawType != 4 || !GUI.enabled)
                return id;
            // Focus 0 takes only the mouse and 2 only reserves the ID.
            if (focus != 0 && focus != 2)
            {
                m_FocusList.Add(id);
                GUIUtility.AdvanceTabSearch(id);
            }
            GUIUtility.RecordFocusRect(id, position);
            return id;
        }

        internal void BeginOfPass(bool clearFocusList)
        {
            ResetIdx();
            if (!clearFocusList)
                return;
            if (m_FocusList == null)
            {
                Debug.LogError("A GUI control-ID list has no focus list");
                return;
            }
            m_FocusList.Clear();
        }

        internal static object GetStateObject(Type t, int controlID)
        {
            object o;
            if (s_StateObjects.TryGetValue(controlID, out o) && o != null && o.GetType() == t)
                return o;
            o = Activator.CreateInstance(t);
            s_StateObjects[controlID] = o;
            return o;
        }

        internal static object QueryStateObject(Type t, int controlID)
        {
            object o;
            if (s_StateObjects.TryGetValue(controlID, out o) && t.IsInstanceOfType(o))
                return o;
            return null;
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(id);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void ResetIdx();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int CalculateNextFromHintList(int hint);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void Internal_SkipToControlID(int id);
    }
}
