using NivexEngine;
using NivexTests;

namespace NivexGameTests.Hud
{
    public static class PauseMenuTests
    {
        // Chapter00 paused, played by a profile of the player's own: the
        // menu deletes the default profile, saves and all, when it opens.
        static PauseMenu Paused(bool tutorialDone = false)
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            PersistentGameState.Instance.progress.tutorialPending = !tutorialDone;
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            HudDisplay hud = HudDisplay.Instance;
            HudSpeedTests.TapElement(hud.pauseButton);
            return (PauseMenu)hud.pausedSign;
        }

        // Next pages on while pages follow; the last page's button says it
        // turns to the first page, and does, in the section. Back leaves
        // the page where it was: both sections share it.
        [Test]
        public static void EachHelpSectionsLastPageTurnsToItsFirst()
        {
            PauseMenu menu = Paused();
            string firstPage = TextTable.GetText(DictKey.FirstPage);
            foreach (string section in new[] { menu.helpCaption, menu.tipsCaption })
            {
                HudSpeedTests.TapDrawn(section);
                int state = menu.state;
                HudSpeedTests.TapDrawn(menu.nextCaption);
                HudSpeedTests.TapDrawn(menu.nextCaption);
                Check.Equal(2, menu.page, section + ": the last of three pages");
                Host.Frames(1);
                Check.True(!System.Array.Exists(Host.DrawnControls(), c => c.Text == menu.nextCaption),
                           section + ": no Next on the last page");
                HudSpeedTests.TapDrawn(firstPage);
                Check.Equal(state, menu.state, section + ": the section stays");
                Check.Equal(0, menu.page, section + ": at its first page again");
                HudSpeedTests.TapDrawn(menu.backCaption);
            }
            HudSpeedTests.TapDrawn(menu.helpCaption);
            HudSpeedTests.TapDrawn(menu.nextCaption);
            HudSpeedTests.TapDrawn(menu.backCaption);
            HudSpeedTests.TapDrawn(menu.tipsCaption);
            Check.Equal(1, menu.page, "the tips open on the page the help was left on");
            Host.Frames(1);
            Check.True(System.Array.Exists(Host.DrawnControls(), c => c.Text == menu.tipNotes[1]), "its note is drawn");
        }

        // Quit saves the level into the automatic slot before the menu is
        // asked for; a refused save is reported and the menu still comes.
        [Test]
        public static void QuitSavesTheAutomaticSlotThenLeavesForTheMenu()
        {
            foreach (bool refused in new[] { false, true })
            {
                PauseMenu menu = Paused();
                string profile = PersistentGameState.Instance.progress.profileName;
                HudSpeedTests.TapDrawn(menu.quitCaption);
                if (refused)
                    Host.RefuseWritesFrom(0);
                System.Collections.Generic.List<string> errors = LogRecorder.CaptureErrors(
                    () => HudSpeedTests.TapDrawn(menu.yesCaption));
                Host.Frames(2);
                Check.Equal(Scenes.Menu, Application.loadedLevelName, refused + ": the menu");
                if (refused)
                {
                    Check.True(errors.Exists(e => e.StartsWith("Pause menu: the level could not be saved")),
                               string.Join(" / ", errors.ToArray()));
                    Host.RefuseWritesFrom(int.MaxValue);
                    continue;
                }
                string slot = profile + "|0|";
                Check.Equal(1, PlayerPrefs.GetInt(slot + SaveKeys.SlotUsed), "the slot is used");
                Check.Equal(SaveKeys.AutoSaveDescription, PlayerPrefs.GetString(slot + SaveKeys.Name), "the description");
                Check.Equal("Chapter00", PlayerPrefs.GetString(slot + SaveKeys.LevelName), "the level");
            }
        }

        // A profile that has left the list while its level runs (deleted,
        // or named by a tampered file) is saved back neither by the quit nor
        // by the application's own save as it ends: either would list it
        // again with its records.
        [Test]
        public static void AProfileNoLongerListedIsNotSavedBack()
        {
            foreach (bool quit in new[] { true, false })
            {
                PauseMenu menu = Paused();
                PersistentGameState.DeleteProfile("Pat");
                string how = quit ? "the quit" : "the application's save";
                string[] before = System.Array.FindAll(Host.GameKeys(), k => k.StartsWith("Pat|"));
                if (quit)
                {
                    HudSpeedTests.TapDrawn(menu.quitCaption);
                    HudSpeedTests.TapDrawn(menu.yesCaption);
                    Host.Frames(2);
                    Check.Equal(Scenes.Menu, Application.loadedLevelName, "the menu all the same");
                }
                else
                    ProgressStore.Instance.AutoSave();
                Check.Equal(-1, ProgressStore.IndexOfProfile("Pat"), how + ": not listed");
                string[] after = System.Array.FindAll(Host.GameKeys(), k => k.StartsWith("Pat|"));
                Check.Equal(string.Join(",", before), string.Join(",", after), how + ": nothing of it written");
            }
        }

        // The level quit from the pause menu is in the automatic slot until
        // the menu's next save: a resume (StartLevel with resume set, which
        // the game's own tiles never ask for) loads it from there, and the
        // HUD takes its money from the saved bank.
        [Test]
        public static void AQuitLevelResumesFromTheAutomaticSlot()
        {
            // The tutorial would hand out its own starting money.
            PauseMenu menu = Paused(true);
            HudDisplay.Instance.money = 123;
            HudDisplay.Instance.bankedMoney = 99;
            HudSpeedTests.TapDrawn(menu.quitCaption);
            HudSpeedTests.TapDrawn(menu.yesCaption);
            Host.Frames(2);
            Check.Equal(Scenes.Menu, Application.loadedLevelName, "the menu");
            ScreenSwitcher.Instance.StartLevel("Chapter02", true);
            for (int i = 0; i < 20 && Application.loadedLevelName != "Chapter00"; ++i)
                Host.Frames(1);
            Host.Frames(2);
            Check.Equal("Chapter00", Application.loadedLevelName, "the saved level, not the one named");
            Check.True(SceneSaveManager.Instance.HasLoaded, "loaded from the slot");
            Check.Equal(99, HudDisplay.Instance.money, "the money of the last bank");
        }

        // Restart loads the level being played, saving nothing.
        [Test]
        public static void RestartLoadsTheLevelAgainWithoutSaving()
        {
            PauseMenu menu = Paused();
            PersistentGameState.Instance.nextLevelName = "Chapter01";
            string[] keys = Host.GameKeys();
            HudSpeedTests.TapDrawn(menu.restartCaption);
            HudSpeedTests.TapDrawn(menu.yesCaption);
            Host.Frames(2);
            Check.Equal("Chapter01", Application.loadedLevelName, "the game's level");
            Check.Equal(string.Join(",", keys), string.Join(",", Host.GameKeys()), "nothing saved");
        }
    }
}
