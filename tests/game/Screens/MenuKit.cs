using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // The real Menu scene as a player meets it: a profile of the test's own
    // on the game's state, the scene loaded, and its controls found by what
    // the last repaint drew and pressed with a finger.
    public static class MenuKit
    {
        // The style the host reports texture draws with.
        public const string Textures = "texture";

        public static PersistentGameState State
        {
            get { return PersistentGameState.Instance; }
        }

        // A profile that has done its options tutorial, made current.
        public static ProgressRecord Profile(string name)
        {
            State.CreateProfile(name);
            State.progress.showTutorial = false;
            return State.progress;
        }

        // Loads the Menu scene and runs the frames its first screen needs to
        // start and draw.
        public static void Open()
        {
            Host.LoadLevel("Menu");
            Host.Frames(2);
        }

        public static T Screen<T>() where T : Component
        {
            return (T)GameObject.Find("Menu").GetComponent(typeof(T));
        }

        public static Behaviour Current
        {
            get { return ScreenSwitcher.Instance.currentScreen; }
        }

        public static List<string> Texts()
        {
            List<string> texts = new List<string>();
            foreach (Drawn drawn in Drawn.All())
            {
                if (drawn.Style != Textures && drawn.Text.Length > 0)
                    texts.Add(drawn.Text);
            }
            return texts;
        }

        public static bool IsDrawn(string text)
        {
            return Texts().Contains(text);
        }

        // The occurrence-th draw (from 1) whose text is `text`, or whose
        // style is `style` when text is null.
        public static Drawn Find(string text, string style, int occurrence)
        {
            int seen = 0;
            foreach (Drawn drawn in Drawn.All())
            {
                bool match = text != null ? drawn.Text == text : drawn.Style == style;
                if (match && ++seen == occurrence)
                    return drawn;
            }
            throw new InvalidOperationException("nothing drawn as " + (text ?? "style " + style) + " #" + occurrence +
                                                ": " + string.Join(" / ", Texts().ToArray()));
        }

        public static void Press(string text)
        {
            PressAt(Find(text, null, 1).Where);
        }

        public static void Press(string text, int occurrence)
        {
            PressAt(Find(text, null, occurrence).Where);
        }

        public static void PressStyle(string style)
        {
            PressAt(Find(null, style, 1).Where);
        }

        // A rectangle of the 960 x 640 canvas (not inside an area).
        public static void PressCanvas(Rect canvas)
        {
            float sx = NivexEngine.Screen.width / ScreenBase.CanvasWidth;
            float sy = NivexEngine.Screen.height / ScreenBase.CanvasHeight;
            PressAt(new Rect(canvas.x * sx, canvas.y * sy, canvas.width * sx, canvas.height * sy));
        }

        // Whether a drawn screen rectangle is the canvas rectangle (not
        // inside an area), to a pixel.
        public static bool SameCanvasRect(Rect drawn, Rect canvas)
        {
            float sx = NivexEngine.Screen.width / ScreenBase.CanvasWidth;
            float sy = NivexEngine.Screen.height / ScreenBase.CanvasHeight;
            return Math.Abs(drawn.x - canvas.x * sx) <= 1f && Math.Abs(drawn.y - canvas.y * sy) <= 1f &&
                   Math.Abs(drawn.width - canvas.width * sx) <= 1f && Math.Abs(drawn.height - canvas.height * sy) <= 1f;
        }

        // A tap in the middle of a screen rectangle, then a frame to draw the
        // outcome.
        public static void PressAt(Rect where)
        {
            float x = where.x + where.width / 2f;
            float y = NivexEngine.Screen.height - (where.y + where.height / 2f);
            Host.TouchDown(0, x, y);
            Host.Frames(1);
            Host.TouchUp(0, x, y);
            Host.Frames(2);
        }

        // The cues the menu object was asked to play while the action ran.
        public static List<SoundCue> Cues(Action action)
        {
            CueRecorder recorder = (CueRecorder)GameObject.Find("Menu").AddComponent(typeof(CueRecorder));
            try
            {
                action();
                return new List<SoundCue>(recorder.Heard);
            }
            finally
            {
                NivexEngine.Object.DestroyImmediate(recorder);
            }
        }

        // A finished run kept across the load of the Menu, as a level leaves
        // it; call before Open.
        public static LevelRun Run(bool won, int chapter, int stage, float damage, int tally, int lives)
        {
            Host.Frames(1);
            GameObject holder = new GameObject("Run");
            LevelRun run = (LevelRun)holder.AddComponent(typeof(LevelRun));
            Host.Frames(1);
            run.maxLives = 5;
            run.lives = lives;
            run.won = won;
            run.finished = true;
            run.chapter = chapter;
            run.stage = stage;
            run.damageTotal = damage;
            run.unitTally = tally;
            State.progress.chosenChapter = chapter;
            State.progress.chosenStage = stage;
            return run;
        }
    }

    // Hears the play-sound message beside the menu's sound player.
    public class CueRecorder : MonoBehaviour
    {
        public readonly List<SoundCue> Heard = new List<SoundCue>();

        public void PlaySound(SoundCue cue)
        {
            Heard.Add(cue);
        }
    }
}
