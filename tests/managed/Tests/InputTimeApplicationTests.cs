using System;
using System.Collections.Generic;
using NivexEngine;

namespace NivexTests
{
    public static class InputApiTests
    {
        [Test]
        public static void KeyQueriesCheckCodesAndNames()
        {
            Check.Equal(false, Input.GetKey(0), "key 0");
            Native.SetKeyState(529, true);
            Check.Equal(true, Input.GetKey(529), "key 529");
            Check.Equal(true, Input.GetKeyDown("joystick 9 button 19"), "by name");
            Check.Equal(true, Input.anyKeyDown, "anyKeyDown");
            Native.SetKeyState(529, false);
            Check.Equal(true, Input.GetKeyUp(529), "went up");
            Native.NextInputFrame();
            Check.Equal(false, Input.anyKey, "anyKey after the frame");

            foreach (int bad in new int[] { 530, -1, int.MaxValue })
                Check.Equal("Invalid KeyCode enum.", Check.Throws<NivexException>(() => Input.GetKey(bad), "code " + bad).Message, "message");
            Check.Equal("Input Key named: Space is unknown",
                        Check.Throws<NivexException>(() => Input.GetKeyDown("Space"), "case-sensitive name").Message, "message");
            Check.Equal("Input Key named:  is unknown", Check.Throws<NivexException>(() => Input.GetKeyUp(""), "empty name").Message, "message");
        }

        [Test]
        public static void MouseButtonsAxesAndButtons()
        {
            Native.SetKeyState(323, true);
            Check.Equal(true, Input.GetMouseButton(0), "mouse 0 is key 323");
            Check.Equal(true, Input.GetMouseButtonDown(0), "went down");
            Check.Equal(true, Input.GetButton("Fire1"), "Fire1 by mouse 0");
            Native.SetKeyState(323, false);
            Native.NextInputFrame();
            // Buttons whose key code would leave the table answer false.
            foreach (int bad in new int[] { -1, 207, 1000000 })
                Check.Equal(false, Input.GetMouseButton(bad) || Input.GetMouseButtonDown(bad) || Input.GetMouseButtonUp(bad), "button " + bad);

            Check.Equal(0f, Input.GetAxis("No such axis"), "unknown axis");
            Native.SetKeyState(275, true); // "right"
            Native.EndInputFrame();
            Check.True(Math.Abs(Input.GetAxis("Horizontal") - 0.1f) < 1e-5f, "Horizontal rises: " + Input.GetAxis("Horizontal"));
            Check.Equal(1f, Input.GetAxisRaw("Horizontal"), "raw");
            Native.SetKeyState(275, false);
            Native.NextInputFrame();
            Check.Equal(0, Input.GetJoystickNames().Length, "no joysticks");
            Check.Equal(new Quaternion(0, 0, 0, 0), Input.GetRotation(0), "no tracked rotation");
            Check.Equal(Vector3.zero, Input.GetPosition(3), "no tracked position");
        }

        [Test]
        public static void TouchesReachScriptsWithTheMouse()
        {
            Native.EndInputFrame();
            Check.Equal(0, Input.touchCount, "no touches");
            Check.Equal(0, Input.GetAllTouches.Length, "empty array, not null");
            Check.Equal("Index out of bounds.", Check.Throws<NivexException>(() => Input.GetTouch(0), "GetTouch(touchCount)").Message, "message");
            Check.Throws<NivexException>(() => Input.GetTouch(-1), "negative index");
            Check.Equal("Index out of bounds.", Check.Throws<NivexException>(() => Input.GetAccelerationEvent(0), "no samples").Message, "message");

            Native.FeedTouch(41, 0, 30f, 40f, 1.0);
            Native.EndInputFrame();
            Touch[] snapshot = Input.GetAllTouches;
            Check.Equal(1, Input.touchCount, "one touch");
            Touch touch = Input.GetTouch(0);
            Check.Equal(TouchPhase.Began, touch.phase, "phase");
            Check.Equal(0, touch.fingerId, "finger");
            Check.Equal(new Vector2(30f, 40f), touch.position, "position");
            Check.Equal(1, touch.tapCount, "taps");
            Check.Equal(new Vector3(30f, 40f, 0f), Input.mousePosition, "the mouse follows the finger");
            Check.Equal(true, Input.GetMouseButton(0), "and holds button 0");
            Native.NextInputFrame();

            Native.FeedTouch(41, 3, 30f, 40f, 1.1);
            Native.EndInputFrame();
            Check.Equal(TouchPhase.Ended, Input.GetTouch(0).phase, "ended");
            Check.Equal(TouchPhase.Began, snapshot[0].phase, "the earlier array is a snapshot");
            Check.Equal(true, Input.GetMouseButtonUp(0), "button 0 released");
            Native.NextInputFrame();
            Native.EndInputFrame();
            Check.Equal(0, Input.touchCount, "gone");
            Native.NextInputFrame();
        }

        [Test]
        public static void LayerMaskConvertsAndNamesLayers()
        {
            LayerMask mask = 0x30;
            int value = mask;
            Check.Equal(0x30, value, "int round trip");
            Check.Equal(0x30, mask.value, "value");
            Check.Equal("", LayerMask.LayerToName(32), "outside 0-31");
            Check.Equal("", LayerMask.LayerToName(-1), "negative");
            Check.Equal(-1, LayerMask.NameToLayer("No such layer"), "unknown name");
        }
    }

    public static class TimeApiTests
    {
        [Test]
        public static void SettersClampAndRefuse()
        {
            float oldFixed = Time.fixedDeltaTime;
            float oldMaximum = Time.maximumDeltaTime;
            Time.fixedDeltaTime = 0f;
            Check.Equal(0.0001f, Time.fixedDeltaTime, "lower bound");
            Time.fixedDeltaTime = 20f;
            Check.Equal(10f, Time.fixedDeltaTime, "upper bound");
            Time.fixedDeltaTime = 0.02f;
            Time.maximumDeltaTime = 0.001f;
            Check.Equal(0.02f, Time.maximumDeltaTime, "never below the fixed step");

            List<string> errors = new List<string>();
            Application.RegisterLogCallback((text, stack, type) => errors.Add(text));
            try
            {
                Time.timeScale = 0.5f;
                Time.timeScale = 100f;
                Check.Equal(0.5f, Time.timeScale, "100 refused");
                Check.True(errors.Contains("Time.timeScale is out of range. Needs to be between 0.01 and 100."), "the refusal is reported");
                Time.timeScale = 0f;
                Check.Equal(0f, Time.timeScale, "0 stored");
            }
            finally
            {
                Application.RegisterLogCallback(null);
                Time.timeScale = 1f;
                Time.fixedDeltaTime = oldFixed;
                Time.maximumDeltaTime = oldMaximum;
            }
            Time.captureFramerate = 25;
            Check.Equal(25, Time.captureFramerate, "capture rate stored");
            Time.captureFramerate = 0;
        }
    }

    public static class ApplicationApiTests
    {
        [Test]
        public static void FactsAndSettings()
        {
            Check.Equal(RuntimePlatform.IPhonePlayer, Application.platform, "platform");
            Check.Equal("3.3.0f4", Application.nivexVersion, "version");
            Check.Equal(0x03308004, Application.GetNumericNivexVersion("3.3.0f4"), "packed version");
            Check.Equal(true, Application.isPlaying, "playing");
            Check.Equal(true, Application.isNotEditor, "not the editor");
            Check.Equal(false, Application.isWebPlayer || Application.webSecurityEnabled, "no web player");
            Check.Equal(40, Application.systemLanguage, "language");
            Check.True(System.IO.File.Exists(Application.dataPath + "/Managed/NivexEngine.dll"), "the data folder itself: " + Application.dataPath);
            Check.Equal(0, Application.streamedBytes, "streamed bytes");
            Check.Equal(1f, Application.GetStreamProgressForLevel("any"), "by name");
            Check.Equal(0f, Application.GetStreamProgressForLevel(-1), "negative index");
            Check.Equal(false, Application.CanStreamedLevelBeLoaded(Application.levelCount), "past the last level");
            Application.targetFrameRate = 45;
            Check.Equal(45, Application.targetFrameRate, "frame rate stored");
            Application.targetFrameRate = -1;
        }

        [Test]
        public static void PageCallsAreWrittenAsScript()
        {
            List<string> logged = new List<string>();
            Application.RegisterLogCallback((text, stack, type) => logged.Add(text));
            try
            {
                Application.ExternalCall("f");
                Application.ExternalCall("g", 1, "a\"b\\c\nd", 2.5f, 'x', '"', null, new object[] { (short)3, "s" }, 4u);
                Application.ExternalEval("");
                Application.ExternalEval("h();");
                Application.ExternalEval("k()");
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
            string[] expected = {
                "External Call: f();",
                "External Call: g(1, \"a\\\"b\\\\c\\nd\", 2.5, \"x\", \"\\\"\", null, new Array(3, \"s\"), \"4\");",
                "External Call: ",
                "External Call: h();",
                "External Call: k();",
            };
            Check.Equal(expected.Length, logged.Count, "one log line per call");
            for (int i = 0; i < expected.Length; i++)
                Check.Equal(expected[i], logged[i], "call " + i);
        }
    }
}
