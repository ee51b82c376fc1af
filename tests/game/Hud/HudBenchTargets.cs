using NivexEngine;

namespace NivexGameTests.Hud
{
    // What bench/GameHudBench.cpp measures: kills booked by the HUD (the
    // wave's counters, the money, the end and bank checks, and the six text
    // writes of the refresh), against as many bare GUIText writes; and the
    // pause menu's main page repainted, against the same title, buttons and
    // overlay drawn bare by a script of one OnGUI.
    public static class HudBenchTargets
    {
        static GameObject hudHolder;
        static HudDisplay hud;
        static WalkerUnit walker;
        static GUIText[] texts;
        static readonly string[] numbers = { "150", "160" };

        static GUIText Text(string name)
        {
            GameObject child = new GameObject(name);
            child.transform.parent = hudHolder.transform;
            return child.AddComponent<GUIText>();
        }

        // A HUD with its eight texts and a run, whose one wave never
        // empties, so no kill ends the level or banks.
        public static void MakeHud()
        {
            DropHud();
            hudHolder = new GameObject("HUD");
            hudHolder.active = false;
            hud = hudHolder.AddComponent<HudDisplay>();
            hud.moneyText = Text("Money");
            hud.moneyShadow = Text("MoneyShadow");
            hud.livesText = Text("Lives");
            hud.livesShadow = Text("LivesShadow");
            hud.costText = Text("Cost");
            hud.costShadow = Text("CostShadow");
            hud.enemiesText = Text("Enemies");
            hud.enemiesShadow = Text("EnemiesShadow");
            LevelRun run = hudHolder.AddComponent<LevelRun>();
            walker = hudHolder.AddComponent<WalkerUnit>();
            walker.WaveNumber = 0;
            walker.Cost = 10;
            texts = new[] { hud.moneyText, hud.moneyShadow, hud.livesText, hud.livesShadow, hud.enemiesText, hud.enemiesShadow };
            hud.aliveInWave = new[] { int.MaxValue };
            hud.earnedInWave = new[] { 0 };
            hud.AliveCount = int.MaxValue;
            hudHolder.active = true;
            run.lives = 5;
        }

        public static void DropHud()
        {
            if (hudHolder != null)
                Object.DestroyImmediate(hudHolder);
            hudHolder = null;
            LevelRun.Instance = null;
        }

        public static void Kill(int times)
        {
            for (int i = 0; i < times; ++i)
                hud.OnUnitKilled(walker);
        }

        // The baseline: six text writes per kill, alternating two texts.
        public static void WriteTexts(int times)
        {
            for (int i = 0; i < times; ++i)
            {
                string number = numbers[i & 1];
                foreach (GUIText text in texts)
                    text.text = number;
            }
        }

        // The pause menu on its main page, or its bare stand-in.
        public static object MakePauseMenu(int bare)
        {
            GameObject holder = new GameObject("PauseMenu");
            holder.active = false;
            if (bare != 0)
                holder.AddComponent<BarePauseMainPage>();
            else
            {
                PauseMenu menu = holder.AddComponent<PauseMenu>();
                Layout(menu);
            }
            holder.active = true;
            return holder;
        }

        public static void DropMenu(object holder)
        {
            Object.DestroyImmediate((GameObject)holder);
        }

        // The chapters' layout of the main page.
        internal static readonly Rect Panel = new Rect(180, 60, 600, 520);
        internal static readonly Rect Title = new Rect(0, 10, 600, 60);
        internal static readonly Rect[] Buttons = { new Rect(150, 90, 300, 64), new Rect(150, 170, 300, 64),
                                                    new Rect(150, 250, 300, 64), new Rect(150, 330, 300, 64),
                                                    new Rect(150, 410, 300, 64) };
        static Texture2D overlay;
        internal static Texture2D Overlay
        {
            get
            {
                if (overlay == null)
                    overlay = new Texture2D(4, 4);
                return overlay;
            }
        }

        static void Layout(PauseMenu menu)
        {
            menu.overlay = Overlay;
            menu.panelRect = Panel;
            menu.titleRect = Title;
            menu.resumeButtonRect = Buttons[0];
            menu.restartButtonRect = Buttons[1];
            menu.quitButtonRect = Buttons[2];
            menu.helpButtonRect = Buttons[3];
            menu.tipsButtonRect = Buttons[4];
        }
    }

    // The main page's draws with nothing between them: skin, matrix, the
    // half-transparent overlay, the area, the title and five buttons.
    public class BarePauseMainPage : MonoBehaviour
    {
        string[] captions;

        void Awake()
        {
            captions = new[] { TextTable.GetText(DictKey.PausedTitle), TextTable.GetText(DictKey.Resume),
                               TextTable.GetText(DictKey.Restart), TextTable.GetText(DictKey.Quit),
                               TextTable.GetText(DictKey.HowToPlay), TextTable.GetText(DictKey.Tips) };
        }

        void OnGUI()
        {
            GUI.skin = null;
            GUI.matrix = ScreenBase.CanvasMatrix();
            GUI.color = new Color(1f, 1f, 1f, 0.5f);
            GUI.DrawTexture(HudBenchTargets.Panel, HudBenchTargets.Overlay);
            GUI.color = Color.white;
            GUIAutoLayout.BeginFixedArea(HudBenchTargets.Panel);
            GUI.Label(HudBenchTargets.Title, captions[0]);
            for (int i = 0; i < HudBenchTargets.Buttons.Length; ++i)
                GUI.Button(HudBenchTargets.Buttons[i], captions[i + 1]);
            GUIAutoLayout.EndFixedArea();
        }
    }
}
