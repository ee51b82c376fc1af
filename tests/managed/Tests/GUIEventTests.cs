using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using NivexEngine;

namespace NivexTests
{
    // Events, the GUI internal calls and the managed style record.
    public static class GUIEventTests
    {
        static List<string> s_Log = new List<string>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text); }

        static List<string> CaptureLog(Action action)
        {
            s_Log.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return new List<string>(s_Log);
        }

        static object CallInternal(Type type, string name, object target, params object[] args)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance);
            try { return method.Invoke(target, args); }
            catch (TargetInvocationException e) { throw e.InnerException; }
        }

        [Test]
        public static void TheManagedEventHoldsTheNativeRecordFieldForField()
        {
            string[] names = { "m_Type", "m_MousePosition", "m_Delta", "m_Button", "m_Modifiers", "m_Pressure",
                               "m_ClickCount", "m_Character", "m_KeyCode", "m_CommandName" };
            int[] offsets = { 0, 4, 12, 20, 24, 28, 32, 36, 38, 40 };
            for (int i = 0; i < names.Length; i++)
                Check.Equal(offsets[i], (int)Marshal.OffsetOf(typeof(Event), names[i]), names[i]);
        }

        [Test]
        public static void FromStringParsesModifiersNamesAndCharacters()
        {
            // description, modifiers, key code, character
            object[][] cases = {
                new object[] { "", 0, 0, 0 },
                new object[] { "^#a", 3, 97, 0 },
                new object[] { "a", 0, 97, 97 },
                new object[] { "A", 0, 97, 97 },
                new object[] { "return", 0, 13, 10 },
                new object[] { "#return", 1, 13, 10 },
                new object[] { "space", 0, 32, 32 },
                new object[] { "#F1", 65, 282, 0 },
                new object[] { "up", 64, 273, 0 },
                new object[] { "[enter]", 0, 271, 10 },
                new object[] { "KeypadMultiply", 0, 268, 0 },
            };
            foreach (object[] c in cases)
            {
                Event e = Event.FromString((string)c[0]);
                string what = "'" + c[0] + "'";
                Check.Equal(4, e.rawType, what + " is a key down");
                Check.Equal((int)c[1], e.modifiers, what + " modifiers");
                Check.Equal((int)c[2], e.keyCode, what + " key code");
                Check.Equal((int)c[3], (int)e.character, what + " character");
            }
            foreach (string bad in new string[] { "^", "%#&^", "nosuchkey", new string('x', 10000) })
            {
                Event e = null;
                List<string> log = CaptureLog(() => { e = Event.FromString(bad); });
                Check.Equal(0, e.keyCode, "unknown name gives key 0");
                Check.Equal(1, log.Count, "one error for " + bad.Length + " characters");
            }
        }

        [Test]
        public static void TypesAreFilteredByTheEnabledFlagTheClipAndTheHotControl()
        {
            Event down = new Event();
            down.rawType = 0;
            Event repaint = new Event();
            repaint.rawType = 7;
            FieldInfo hot = typeof(GUIUtility).GetField("s_HotControl", BindingFlags.NonPublic | BindingFlags.Static);
            try
            {
                GUI.enabled = false;
                Event.current = down;
                Check.Equal(11, down.type, "a disabled GUI ignores a mouse down");
                Event.current = repaint;
                Check.Equal(7, repaint.type, "but still repaints");
                GUI.enabled = true;

                Event up = new Event();
                up.rawType = 1;
                Event.current = up;
                GUIClip.enabled = false;
                hot.SetValue(null, 42);
                Check.Equal(1, up.GetTypeForControl(42), "the hot control sees the mouse up");
                Check.Equal(11, up.GetTypeForControl(7), "another control does not");
                Check.Equal(11, up.type, "outside the clip");
            }
            finally
            {
                GUI.enabled = true;
                hot.SetValue(null, 0);
                Event.current = null;
            }
        }

        [Test]
        public static void EqualityCopiesAndCommandNames()
        {
            Event a = Event.FromString("^x");
            Event b = Event.FromString("^x");
            Check.True(a.Equals(b) && a.GetHashCode() == b.GetHashCode(), "same key and modifiers");
            Check.True(!a.Equals(Event.FromString("x")), "other modifiers");
            Event r1 = new Event(); r1.rawType = 7;
            Event r2 = new Event(); r2.rawType = 7;
            Check.True(!r1.Equals(r2) && r1.Equals(r1), "repaints equal only themselves");

            a.commandName = "Copy";
            Event copy = new Event(a);
            a.commandName = "Paste";
            Check.Equal("Copy", copy.commandName, "the copy has its own command name");
            a.commandName = null;
            Check.True(a.commandName == null, "null stores null");
            Check.Throws<NullReferenceException>(() => new Event(null), "copying null");
            Check.True(a.ToString().Length > 0 && r1.ToString() == "repaint", "descriptions");
        }

        [Test]
        public static void ControlIDListsHandOutStableIDsAndRefuseAMissingNativePart()
        {
            object list = CallInternal(typeof(GUIUtility), "GetInGameWindowsIDList", null);
            Check.True(list != null, "the in-game windows' list exists");
            Type idList = list.GetType();
            Func<int, int> next = hint => (int)CallInternal(idList, "CalculateNextFromHintList", list, hint);
            CallInternal(idList, "ResetIdx", list);
            int[] first = { next(101), next(102), next(103) };
            CallInternal(idList, "ResetIdx", list);
            Check.Equal(first[0], next(101), "same hint, same ID");
            Check.Equal(first[1], next(102), "second");
            CallInternal(idList, "ResetIdx", list);
            next(101);
            int inserted = next(555);
            int later = next(102);
            Check.True(inserted != first[0] && inserted != first[1] && inserted != first[2], "an inserted hint gets a fresh ID");
            Check.True(later != first[1], "and so does every later one");

            object orphan = Activator.CreateInstance(idList, BindingFlags.NonPublic | BindingFlags.Instance, null, new object[] { IntPtr.Zero }, null);
            string[][] calls = {
                new string[] { "ResetIdx", "ResetIDx accessing GUI state from destroyed monobehaviour" },
                new string[] { "CalculateNextFromHintList", "CalculateNextFromHintList accessing GUI state from destroyed monobehaviour" },
                new string[] { "Internal_SkipToControlID", "SkipToControlID accessing GUI state from destroyed monobehaviour" },
            };
            foreach (string[] call in calls)
            {
                object[] args = call[0] == "ResetIdx" ? new object[0] : new object[] { 1 };
                NullReferenceException e = Check.Throws<NullReferenceException>(() => CallInternal(idList, call[0], orphan, args), call[0]);
                Check.Equal(call[1], e.Message, call[0] + " message");
            }
        }

        [Test]
        public static void SkinsLoadByIndexAndNullArgumentsRaise()
        {
            // The built-in resources' default skin, loaded once.
            object skin = CallInternal(typeof(GUIUtility), "Internal_LoadSkin", null, 0);
            Check.True(skin is GUISkin, "a skin for mode 0");
            Check.Equal("GameSkin", ((GUISkin)skin).name, "the built-in skin");
            Check.True(((GUISkin)skin).button.normal.background != null, "its button has a background");
            Check.True(ReferenceEquals(skin, CallInternal(typeof(GUIUtility), "Internal_LoadSkin", null, 0)), "the same one again");
            foreach (int index in new int[] { 7, -1, 3, int.MaxValue })
                Check.True(CallInternal(typeof(GUIUtility), "Internal_LoadSkin", null, index) == null, "index " + index);

            Event.current = null;
            Check.Throws<NullReferenceException>(() => GUIClip.Push(new Rect(0, 0, 10, 10)), "pushing before any GUI pass");
            Check.Throws<NullReferenceException>(() => GUIClip.Pop(), "popping before any GUI pass");
            GUIStyle style = new GUIStyle();
            CallInternal(typeof(GUIStyle), "Cleanup", style);
            Check.Throws<NullReferenceException>(() => style.CalcSize("a", null), "a style without its record");
            Check.Throws<NullReferenceException>(() => style.Draw(new Rect(0, 0, 1, 1), false, false, false, false), "drawing it");
        }

        [Test]
        public static void StyleValuesReachTheNativeRecordAndCopiesKeepTheirOwn()
        {
            GUIStyle style = new GUIStyle();
            Check.Equal(1, style.clipping, "clipping starts on");
            Check.True(style.stretchWidth && !style.stretchHeight, "stretch defaults");
            float empty = style.CalcSize("", null).x;
            style.padding = new GUIEdgeOffsets(1, 2, 3, 4);
            Check.Equal(empty + 3f, style.CalcSize("", null).x, "padding reaches the measure");
            style.padding.left = 10;
            Check.Equal(empty + 12f, style.CalcSize("", null).x, "through the owned record too");

            GUIStyle copy = new GUIStyle(style);
            style.padding.left = 0;
            style.normal.textColor = Color.white;
            Check.Equal(10, copy.padding.left, "the copy keeps its own offsets");
            Check.True(!ReferenceEquals(copy.normal, style.normal) && copy.normal.textColor != Color.white, "and states");
            Check.Equal(empty + 12f, copy.CalcSize("", null).x, "and its own native record");

            // Hostile values measure without harm.
            style.padding = new GUIEdgeOffsets(int.MaxValue, int.MinValue, int.MaxValue, 5);
            style.fixedWidth = float.NaN;
            style.alignment = 1000;
            style.fontSize = -5;
            style.imagePosition = -3;
            style.CalcSize("abc", null);
            style.Draw(new Rect(0, 0, 10, 10), "abc", false, false, false, false);
        }

        [Test]
        public static void TheGUIGroupsOfTheManifestHoldEachCallOnce()
        {
            Dictionary<string, int> expected = new Dictionary<string, int> {
                { "GUI", 9 }, { "IDList", 3 }, { "GUIUtility", 18 }, { "GUIStyle", 14 }, { "GUISettings", 1 },
                { "GUIClip", 20 }, { "Gizmos", 12 }, { "Event", 3 },
            };
            Dictionary<string, int> seen = new Dictionary<string, int>();
            HashSet<string> names = new HashSet<string>();
            foreach (string name in Native.EngineInternalCallNames())
            {
                Check.True(names.Add(name), "registered once: " + name);
                string owner = name.Substring(0, name.IndexOf("::"));
                if (!owner.StartsWith("NivexEngine."))
                    continue;
                owner = owner.Substring("NivexEngine.".Length);
                if (expected.ContainsKey(owner))
                    seen[owner] = (seen.ContainsKey(owner) ? seen[owner] : 0) + 1;
            }
            foreach (KeyValuePair<string, int> group in expected)
                Check.Equal(group.Value, seen.ContainsKey(group.Key) ? seen[group.Key] : 0, group.Key);
        }
    }
}
