using System;
using System.Runtime.CompilerServices;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Screens
{
    // As many plain GUI.Button and GUI.Label calls (half each) in one GUI
    // pass as a menu screen draws controls on its busiest page.
    public class PlainMenuControls : MonoBehaviour
    {
        public GUISkin skin;
        public int count;

        void OnGUI()
        {
            GUI.skin = skin;
            GUI.matrix = ScreenBase.CanvasMatrix();
            for (int i = 0; i < count; ++i)
            {
                Rect where = new Rect(40f + (i % 4) * 220f, 40f + (i / 4) * 60f, 200f, 50f);
                if (i % 2 == 0)
                    GUI.Button(where, "Button");
                else
                    GUI.Label(where, "Label");
            }
        }
    }

    // What bench/GameMenuScreensBench.cpp times: GUI frames (the GUI
    // manager's layout and repaint passes) of each menu screen on its busiest
    // page, the Menu scene loaded for a profile that has everything, against
    // as many plain buttons and labels; and 100,000 calls of the sharing
    // client's logged-in question (a P/Invoke of the player's entry point)
    // against an empty internal call the benchmark registers.
    public static class MenuBenchTargets
    {
        const int Calls = 100000;

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void EmptyCall();

        public static int LoggedInQuestions()
        {
            int yes = 0;
            for (int i = 0; i < Calls; ++i)
            {
                if (SocialClient.IsLoggedIn())
                    yes += 1;
            }
            return yes;
        }

        public static int EmptyCalls()
        {
            for (int i = 0; i < Calls; ++i)
                EmptyCall();
            return Calls;
        }

        // The Menu, loaded at the engine's next level-load point.
        public static void LoadMenu()
        {
            Application.LoadLevel(Scenes.Menu);
        }

        // Once the Menu is in: a profile with every chapter, stage and award
        // and a run pending (the game's state made when no scene kept one).
        public static void SetUpProfile()
        {
            PersistentGameState state = PersistentGameState.Instance;
            if (state == null)
                state = (PersistentGameState)new GameObject("Game").AddComponent(typeof(PersistentGameState));
            state.CreateProfile("Bench");
            ProgressRecord record = state.progress;
            record.showTutorial = false;
            record.runPending = true;
            record.completedStages = new[] { 3, 3, 3 };
            for (int i = 0; i < (int)AchievementId.None; ++i)
                record.achievements[i] = true;
            record.lastAchievement = 3;
        }

        // The controls each screen draws on the page below.
        static readonly int[] ControlCounts = { 10, 16, 19, 10, 12, 11 };
        static readonly Type[] Screens = { typeof(MainMenuScreen), typeof(OptionsScreen), typeof(AchievementsScreen),
                                           typeof(ProfileScreen), typeof(LevelSelectScreen), typeof(ResultsScreen) };

        static GameObject Menu
        {
            get { return GameObject.Find("Menu"); }
        }

        static void DisableScreens()
        {
            foreach (Component screen in Menu.GetComponents(typeof(ScreenBase)))
                ((Behaviour)screen).enabled = false;
        }

        // Screen `which` alone, on its busiest page: the main menu with its
        // continue button, the options page, the full awards grid, the
        // profile overview, a chapter's three stages, the won page.
        public static object ShowScreen(int which)
        {
            DisableScreens();
            ScreenBase screen = (ScreenBase)Menu.GetComponent(Screens[which]);
            screen.enabled = true;
            LevelSelectScreen select = screen as LevelSelectScreen;
            if (select != null)
            {
                select.showStages = true;
                select.atChapterList = false;
            }
            ResultsScreen results = screen as ResultsScreen;
            if (results != null)
            {
                results.won = true;
                results.newAchievement = 2;
                results.record = PersistentGameState.Instance.progress;
            }
            return screen;
        }

        public static object PlainControls(int which)
        {
            DisableScreens();
            GameObject holder = new GameObject("PlainMenuControls");
            PlainMenuControls plain = (PlainMenuControls)holder.AddComponent(typeof(PlainMenuControls));
            plain.skin = ScreenSwitcher.Instance.sharedSkin;
            plain.count = ControlCounts[which];
            return plain;
        }

        public static void Drop(object made)
        {
            PlainMenuControls plain = made as PlainMenuControls;
            if (plain != null)
                Object.DestroyImmediate(plain.gameObject);
            else
                ((Behaviour)made).enabled = false;
        }
    }
}
