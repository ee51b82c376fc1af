using System.Collections.Generic;
using NivexEngine;
using NivexGameTests.Interaction;
using NivexTests;

namespace NivexGameTests.Hud
{
    public static class HudEconomyTests
    {
        static string Join(int[] values)
        {
            return string.Join(",", System.Array.ConvertAll(values, n => n.ToString()));
        }

        // The reward upgrade's bonus is worked in double precision: 10 x 0.7f
        // x 1 is 6.99999988, so 6 (in single precision it would be 7).
        [Test]
        public static void AKillPaysTheRewardAndTheUpgradeBonusTruncatedInDouble()
        {
            PersistentGameState state = PersistentGameState.Instance;
            float step = state.upgradeSteps[(int)UpgradeId.Reward];
            int level = state.progress.upgradeLevels[(int)UpgradeId.Reward];
            using (HudBench bench = new HudBench(0))
            {
                try
                {
                    state.upgradeSteps[(int)UpgradeId.Reward] = 0.7f;
                    state.progress.upgradeLevels[(int)UpgradeId.Reward] = 1;
                    bench.Tables(2);
                    bench.Hud.OnUnitKilled(bench.Walker(0, 10));
                    Check.Equal(16, bench.Hud.money, "10 and a bonus of 6");
                    Check.Equal(16, bench.Hud.earnedInWave[0], "earned in the walker's wave");
                }
                finally
                {
                    state.upgradeSteps[(int)UpgradeId.Reward] = step;
                    state.progress.upgradeLevels[(int)UpgradeId.Reward] = level;
                }
            }
        }

        // A purchase, three kills of wave 0 and its last walker escaping: the
        // wave is banked with what it earned less nothing unassigned but the
        // purchase, and the next wave becomes current, telling the run.
        [Test]
        public static void ClearingAWaveBanksItAndMovesToTheNextWave()
        {
            using (HudBench bench = new HudBench(150))
            {
                HudDisplay hud = bench.Hud;
                Check.Equal(150, hud.bankedMoney, "the starting money is the first bank");
                bench.Tables(4, 2);
                hud.AddMoney(-70, -1);
                for (int i = 0; i < 3; ++i)
                    hud.OnUnitKilled(bench.Walker(0, 10));
                Check.Equal(0, hud.currentWave, "one walker of wave 0 is left");
                Check.Equal(150, hud.bankedMoney, "nothing banked yet");
                hud.OnUnitEscaped(bench.Walker(0, 10));
                Check.Equal(4, bench.Run.lives, "the escape costs a life");
                Check.Equal(110, hud.money, "150 - 70 + 30");
                Check.Equal(110, hud.bankedMoney, "150 + 30 - 70");
                Check.Equal(0, hud.unassignedMoney, "the purchase went into the bank");
                Check.Equal(1, hud.currentWave, "wave 1 is current");
                Check.Equal(4, bench.Run.savedLives, "the run's checkpoint was taken");
                Check.Equal(2, hud.AliveCount, "wave 1's walkers are left");

                // Waves already empty are banked on, up to the next with walkers.
                bench.Tables(2, 0, 0, 3);
                hud.currentWave = 0;
                hud.earnedInWave[1] = 5;
                hud.OnUnitKilled(bench.Walker(0, 10));
                Check.Equal(0, hud.currentWave, "wave 0 still has a walker");
                hud.OnUnitKilled(bench.Walker(0, 10));
                Check.Equal(3, hud.currentWave, "waves 1 and 2 are empty");
                Check.Equal(110 + 20 + 5, hud.bankedMoney, "waves 0 to 2 banked");
            }
        }

        // A walker whose wave the tables lack is reported once; it still
        // pays, leaves play and costs its life.
        [Test]
        public static void AWaveOutsideTheTablesIsReportedAndTheWalkerStillCounts()
        {
            using (HudBench bench = new HudBench(0))
            {
                bench.Tables(1, 1, 1);
                List<string> errors = LogRecorder.CaptureErrors(() => bench.Hud.OnUnitKilled(bench.Walker(5, 10)));
                Check.Equal(1, errors.Count, string.Join(" / ", errors.ToArray()));
                Check.True(errors[0].Contains("Walker-Runner-0") && errors[0].Contains("wave 5"), errors[0]);
                Check.Equal(10, bench.Hud.money, "paid");
                Check.Equal(2, bench.Hud.AliveCount, "out of play");
                Check.Equal("1,1,1", Join(bench.Hud.aliveInWave), "the tables untouched");
                errors = LogRecorder.CaptureErrors(() => bench.Hud.OnUnitEscaped(bench.Walker(-1, 10)));
                Check.Equal(1, errors.Count, "the escape too");
                Check.Equal(4, bench.Run.lives, "and costs its life");
            }
        }

        // The cost preview: white while the money covers the price, red
        // below; the amount truncated, a gain with its plus; 0 clears both
        // texts.
        [Test]
        public static void TheCostShowsTruncatedWhiteWhenAffordableAndRedWhenNot()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            HudDisplay hud = HudDisplay.Instance;
            var cases = new[] {
                new { money = 70, amount = -70f, text = "-70", red = false },
                new { money = 69, amount = -70f, text = "-70", red = true },
                new { money = 70, amount = -70.9f, text = "-70", red = true },
                new { money = 0, amount = 36f, text = "+36", red = false },
                new { money = 0, amount = 0f, text = "", red = false },
            };
            foreach (var c in cases)
            {
                hud.money = c.money;
                hud.ShowCost(c.amount);
                string what = c.money + " for " + c.amount;
                Check.Equal(c.text, hud.costText.text, what);
                Check.Equal(c.text, hud.costShadow.text, what + ": the shadow");
                Check.Equal(c.red ? Color.red : Color.white, hud.costText.material.color, what + ": the colour");
                Check.Equal(Color.black, hud.costShadow.material.color, what + ": the shadow stays black");
            }
        }

        // What the preview beside the money says while a finger rests on a
        // slot of the spot's open menu; lifted there, the slot is chosen.
        static string PreviewWhileResting(BuildSpot spot, int item)
        {
            Vector3 at = Camera.main.WorldToScreenPoint(spot.Menu.ItemObjects[item].transform.position);
            Host.TouchDown(0, at.x, at.y);
            Host.Frames(4);
            string shown = HudDisplay.Instance.costText.text;
            Host.TouchUp(0, at.x, at.y);
            Host.Frames(1);
            return shown;
        }

        // On the first chapter's Spot1, slot by slot as a player goes: a
        // build and an upgrade cost with a minus, a sale pays with a plus,
        // the same text the armed sell slot shows.
        [Test]
        public static void ThePreviewSignsACostWithAMinusAndARefundWithAPlus()
        {
            PhoneLevel.WithTutorialDone(() =>
            {
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(1);
                HudDisplay hud = HudDisplay.Instance;
                BuildSpot spot = GameObject.Find("Spot1").GetComponent<BuildSpot>();
                Vector3 spotAt = Camera.main.WorldToScreenPoint(spot.transform.position);
                var rows = new[] {
                    new { what = "the archer, bought", item = 1, text = "-70" },
                    new { what = "the sale, armed", item = BuildSpot.SellItem, text = "+42" },
                    new { what = "the upgrade, bought", item = BuildSpot.UpgradeItem, text = "-50" },
                };
                foreach (var row in rows)
                {
                    if (RadialMenu.Current == null)
                        MenuScene.Tap(0, new Vector2(spotAt.x, spotAt.y));
                    Check.True(spot.Menu != null, row.what + ": the spot's menu is open");
                    Check.Equal(row.text, PreviewWhileResting(spot, row.item), row.what);
                    if (row.item == BuildSpot.SellItem)
                        Check.Equal(row.text, hud.refundText.text, row.what + ": the slot's refund");
                }
                Check.True(spot.Guard != null && hud.money == 150 - 70 - 50,
                           "bought and upgraded, nothing sold: " + spot.Guard + ", money " + hud.money);
                Check.Equal("", hud.costText.text, "the menu closed, no preview");
            });
        }

        // The eight texts take the large font from a screen 960 pixels wide.
        [Test]
        public static void TheTextsTakeTheLargeFontFrom960PixelsWide()
        {
            foreach (int width in new[] { 959, 960 })
            {
                Host.SetScreenSize(width, 640);
                Host.LoadLevel("Chapter00");
                Host.Frames(1);
                HudDisplay hud = HudDisplay.Instance;
                string wanted = width < 960 ? "HudSmall" : "HudLarge";
                foreach (GUIText text in new[] { hud.moneyText, hud.moneyShadow, hud.livesText, hud.livesShadow,
                                                  hud.costText, hud.costShadow, hud.enemiesText, hud.enemiesShadow })
                    Check.Equal(wanted, text.font.name, width + ": " + text.name);
                Check.Equal(Color.black, hud.livesShadow.material.color, "shadows are black");
                Check.Equal("5", hud.livesText.text, "the run's lives");
            }
        }
    }
}
