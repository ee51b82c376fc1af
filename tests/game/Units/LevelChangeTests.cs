using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // A chapter change after units were made on demand: the walk over unused
    // assets that ends the change must not free a transform that a kept one
    // still lists (Mountain Pass's blast, then River Crossing, as the unit
    // tests order them).
    public static class LevelChangeTests
    {
        [Test]
        public static void EveryKeptTransformsChildrenAreLiveAfterMountainPassThenRiverCrossing()
        {
            ChapterUnits pass = new ChapterUnits("02");
            pass.GuardWithChargeBar(UnitType.Bomber, 1, "Spot1");
            pass.Walker("SpawnA");
            pass.Walker("SpawnB");
            Host.Frames(2);

            ChapterUnits crossing = new ChapterUnits("01");
            crossing.Guard(UnitType.Frost, 1, "Spot1");
            crossing.Walker("SpawnA");
            Host.Frames(2);
            // Another change walks what the last one kept.
            new ChapterUnits("01");

            int walked = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(Transform)))
            {
                Transform kept = (Transform)found;
                List<string> names = new List<string>();
                foreach (Transform child in kept)
                {
                    Check.True(child != null, kept.name + ": a listed child is live");
                    Check.True(child.parent == kept, kept.name + ": " + child.name + " names it as parent");
                    names.Add(child.name);
                    ++walked;
                }
                Check.Equal(kept.childCount, names.Count, kept.name + ": every child walked");
            }
            Check.True(walked > 0, "the chapter has children to walk: " + walked);
        }
    }
}
