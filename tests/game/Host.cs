using System.Runtime.CompilerServices;

namespace NivexGameTests
{
    // What a game test asks of the host that runs it (GameTestHost.cpp): the
    // engine runs on the game's data folder as in the player, one frame per
    // call of Frames. Every test starts on the first level, loaded anew, with
    // a new empty preferences file, 1/30 s frames and time scale 1.
    public static class Host
    {
        // Gives the named test its fresh state; the runner calls it.
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void ResetForTest(string testName);

        // Runs `count` frames of the player loop.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Frames(int count);
        // The length of every later frame, in seconds (more than 0).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetFrameTime(float seconds);
        // Loads the level as Application.LoadLevel does and runs frames until
        // it is in: its objects have woken (Awake, OnEnable); run Frames(1)
        // before relying on their Start. ArgumentException for a level the
        // build lacks.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void LoadLevel(string name);
        // Writes the preferences file and opens it again, as a player that
        // quits and starts again.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RestartPrefs();
        // Opens the preferences file again without writing it first, as a
        // player that crashed: changes since the last write are lost.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CrashPrefs();
        // The store keeps the next `kept` writes and refuses every later one
        // (PlayerPrefs' setters then raise PlayerPrefsWriteException), until
        // the next test, RestartPrefs or CrashPrefs.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RefuseWritesFrom(int kept);
        // Stores an entry of a kind given by its letter, as another program
        // may write one; the engine reads only kinds 'i', 'f' and 's'.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetEntryOfKind(string key, string kind, string text);
        // Whether saving was turned off for the run (PlayerPrefs.TurnOffSaving)
        // since the test began; it is on again afterwards.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool TakeSavingTurnedOff();
        // The preference keys that contain '|' (the game's, not the engine's
        // own), in ordinal order.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] GameKeys();
        // The absolute path of a file below tests/game/fixtures/.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string Fixture(string relativePath);
        // A text asset of these bytes that Resources.Load finds at `path`
        // (ahead of a built resource of that path) until the test ends.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AddTextResource(string path, byte[] bytes);

        // Fingers on the screen, at screen pixels with the origin at the
        // bottom left (Input.mousePosition's space). Each call hands the
        // engine the change with every finger still down, as the player's
        // window does; the next frame reports them, so several calls before
        // one Frames(1) are several touches of one frame. A finger that goes
        // down and lifts within one frame is reported as began, then ended
        // the frame after. Fingers a test leaves down lift before the next test.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TouchDown(int finger, float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TouchMove(int finger, float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TouchUp(int finger, float x, float y);
        // The mouse wheel turned by this many notches before the next frame,
        // which reads 0.1 a notch on the wheel axis.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ScrollWheel(float notches);
        // The clip names of the one-shots the source still plays, oldest first.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] OneShots(NivexEngine.AudioSource source);

        // The screen's size in pixels (Screen.width, Screen.height) until the
        // next test, which starts at 480 x 320.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetScreenSize(int width, int height);
        // One finger down at the screen pixel (origin bottom left), a frame,
        // up again, a frame: Fire1 goes down in the first, the GUI sees the
        // press and the release, and Input.mousePosition is the place.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Tap(float x, float y);
        // The text on the on-screen keyboard a tapped text field opened
        // becomes this, as the user's typing leaves it; then its Done button.
        // Either raises NivexException while no keyboard is open.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void TypeOnKeyboard(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PressKeyboardDone();
        // What the GUI's last repaint drew, in draw order.
        public static DrawnControl[] DrawnControls()
        {
            return System.Array.ConvertAll(DrawnControlLines(), DrawnControl.Parse);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] DrawnControlLines();
        // How review prompts are answered before the next frame: "window"
        // (no window: Cancel; each test's start), "cancel", "confirm" or
        // "record".
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetReviewAnswer(string answer);
        // The URLs the game opened in this test, in order; none reach the desktop.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] OpenedUrls();
        // The answered prompts' resumes of the player in this test.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResumeCount();
        // The local sharing client starts afresh (logged out, no posts) under
        // the policy: "accept", "deny" or "offline". Each test starts on accept.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetSocialPolicy(string policy);
        // The posts made since, oldest first: application id, message, link
        // and caption, joined by tabs.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] SocialPosts();
    }
}
