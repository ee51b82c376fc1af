using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    public static class UnitCatalogueTests
    {
        // A catalogue over stand-in prefabs: inactive objects with a Unit,
        // named as the content names them, two levels of each type.
        sealed class Catalogue : System.IDisposable
        {
            public readonly List<GameObject> Made = new List<GameObject>();
            public readonly UnitCatalogue Component;
            public readonly GameObject[][] Lists = new GameObject[6][];

            public Catalogue() : this(-1)
            {
            }

            // emptyList: the list left without prefabs (-1: none).
            public Catalogue(int emptyList)
            {
                string[] names = { "A", "B", "C", "D", "E", "F" };
                for (int list = 0; list < 6; ++list)
                {
                    Lists[list] = list == emptyList ? new GameObject[0]
                                                    : new[] { Prefab("Guard-" + names[list] + "-5", 60),
                                                              Prefab("Guard-" + names[list] + "-1", 100) };
                }
                GameObject holder = new GameObject("Catalogue");
                holder.active = false;
                Made.Add(holder);
                Component = holder.AddComponent<UnitCatalogue>();
                Component.PrefabsA = Lists[0];
                Component.PrefabsB = Lists[1];
                Component.PrefabsC = Lists[2];
                Component.PrefabsD = Lists[3];
                Component.PrefabsE = Lists[4];
                Component.PrefabsF = Lists[5];
                holder.active = true;
            }

            public GameObject Prefab(string name, int cost)
            {
                GameObject prefab = new GameObject(name);
                prefab.active = false;
                prefab.AddComponent<Unit>().Cost = cost;
                Made.Add(prefab);
                return prefab;
            }

            public void Dispose()
            {
                foreach (GameObject made in Made)
                {
                    if (made != null)
                        Object.DestroyImmediate(made);
                }
            }
        }

        [Test]
        public static void TypesFindTheirListsAndLevels()
        {
            using (Catalogue catalogue = new Catalogue())
            {
                UnitCatalogue units = catalogue.Component;
                Check.True(UnitCatalogue.Instance == units, "Awake makes it the instance");
                // Type -> the list it reads: 2 and 4 read the fifth and third.
                int[] lists = { 0, 1, 4, 3, 2, 5 };
                for (int type = 0; type < 6; ++type)
                {
                    Check.True(units.GetPrefab((UnitType)type, 0) == catalogue.Lists[lists[type]][0], "type " + type + " level 0");
                    Check.True(units.GetPrefab((UnitType)type, 2) == null, "type " + type + " past its last level");
                }
                Check.True(units.GetPrefab(UnitType.None, 0) == null, "no kind");
                Check.True(units.GetPrefab((UnitType)(-1), 0) == null, "below the kinds");
                Check.True(units.GetPrefab(UnitType.Sentry, -1) == null, "below level 0");
                Check.Equal(0, catalogue.Lists[1][0].GetComponent<Unit>().Level, "Guard-B-5 at index 0 is level 0");
                Check.Equal(1, catalogue.Lists[1][1].GetComponent<Unit>().Level, "index 1 is level 1");
                Check.True(units.HasNextLevel(catalogue.Lists[0][0].GetComponent<Unit>()), "level 0 has a next");
                Check.True(!units.HasNextLevel(catalogue.Lists[0][1].GetComponent<Unit>()), "the last has none");
                Check.Equal(60, units.GetBaseUnit(UnitType.Archer).Cost, "the base unit's price");
            }
        }

        [Test]
        public static void OnlyDefinedUnlockedTypesWithPrefabsAreAvailable()
        {
            using (Catalogue catalogue = new Catalogue(3))
            {
                UnitCatalogue units = catalogue.Component;
                units.Lock(UnitType.Archer);
                units.Lock(UnitType.None);
                Check.True(units.IsAvailable(UnitType.Sentry), "an unlocked type with prefabs");
                Check.True(!units.IsAvailable(UnitType.Archer), "locked");
                Check.True(!units.IsAvailable(UnitType.Sky), "no prefabs");
                Check.True(!units.IsAvailable(UnitType.None), "6 is no kind");
                Check.True(!units.IsAvailable((UnitType)7), "7 is not defined");
            }
        }

        [Test]
        public static void UnitsTakeTheirLevelFromTheirNameAndPayTheDifferenceToUpgrade()
        {
            using (Catalogue catalogue = new Catalogue())
            {
                GameObject archer = catalogue.Prefab("Guard-Archer-1", 120);
                GameObject runner = catalogue.Prefab("Walker-Runner-x", 10);
                GameObject archerCopy = (GameObject)Object.Instantiate(archer);
                GameObject runnerCopy = (GameObject)Object.Instantiate(runner);
                catalogue.Made.Add(archerCopy);
                catalogue.Made.Add(runnerCopy);
                archerCopy.active = true;
                runnerCopy.active = true;
                GameObject hudHolder = new GameObject("HUD");
                catalogue.Made.Add(hudHolder);
                HudDisplay hud = hudHolder.AddComponent<HudDisplay>();
                Host.Frames(1);
                Check.Equal(1, archerCopy.GetComponent<Unit>().Level, "Guard-Archer-1(Clone)");
                Check.Equal(0, runnerCopy.GetComponent<Unit>().Level, "Walker-Runner-x(Clone)");

                Unit sentry = catalogue.Lists[0][0].GetComponent<Unit>();
                Unit top = catalogue.Lists[0][1].GetComponent<Unit>();
                Check.Equal(40, sentry.GetUpgradeCost(), "60 to 100");
                Check.Equal(0, top.GetUpgradeCost(), "the top level");
                hud.money = 39;
                Check.True(!sentry.CanUpgrade(), "39 is short");
                hud.money = 40;
                Check.True(sentry.CanUpgrade(), "40 is enough");
                Check.True(!top.CanUpgrade(), "the top level never upgrades");
            }
        }

        // Each chapter's start page names the guards it brings with their
        // build prices as its catalogue holds them: a guard first offered
        // there is named with "(PRICE gold)" in the chapter's line.
        [Test]
        public static void EachChaptersStartPageNamesItsNewGuardsAtTheirPrices()
        {
            string[] lines = TextTable.GetLines(DictKey.ChapterGuards);
            Check.Equal(ScreenTables.ChapterCount + 1, lines.Length, "a line per chapter and the practice's");
            // The first chapter's practice lends the archer alone: its line
            // names the archer at its price and no other guard.
            string practice = lines[ScreenTables.ChapterCount];
            Check.True(practice.Contains("archer (70 gold)") && !practice.Contains("sentry"),
                       "the practice names what it offers: " + practice);
            List<UnitType> known = new List<UnitType>();
            for (int chapter = 0; chapter < ScreenTables.ChapterCount; ++chapter)
            {
                Host.LoadLevel(Scenes.ChapterPrefix + chapter.ToString("00"));
                Host.Frames(1);
                UnitCatalogue catalogue = UnitCatalogue.Instance;
                int named = 0;
                for (int type = 0; type < UnitCatalogue.TypeCount; ++type)
                {
                    UnitType kind = (UnitType)type;
                    GameObject prefab = catalogue.GetPrefab(kind, 0);
                    if (prefab == null || known.Contains(kind))
                        continue;
                    known.Add(kind);
                    string price = "(" + prefab.GetComponent<Unit>().Cost + " gold)";
                    Check.True(lines[chapter].Contains(price), "chapter " + chapter + " names " + kind + " at " + price +
                                                               ": " + lines[chapter]);
                    ++named;
                }
                Check.True(named > 0, "chapter " + chapter + " brings a guard");
            }
        }
    }
}
