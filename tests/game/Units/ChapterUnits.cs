using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // The first chapter (or another) as the player loads it, with its spawners stopped,
    // their waves taken out and any walker they sent gone: its prefabs (the
    // walkers of its waves, the guards of its catalogue) are then made by the
    // test alone, on the chapter's own road, batcher, HUD and run.
    public sealed class ChapterUnits
    {
        public readonly GameObject Runner;
        public readonly UnitCatalogue Catalogue;
        public readonly WaveSpawner SpawnA;

        public ChapterUnits() : this("00")
        {
        }

        // Another chapter ("01", "02") likewise: its catalogue's guards.
        public ChapterUnits(string chapter)
        {
            Host.SetFrameTime(1f / 32f);
            Host.LoadLevel(Scenes.ChapterPrefix + chapter);
            SpawnA = GameObject.Find("SpawnA").GetComponent<WaveSpawner>();
            Runner = SpawnA.EasyWaves[0].Groups[0].Prefab;
            foreach (Object found in Object.FindObjectsOfType(typeof(WaveSpawner)))
            {
                WaveSpawner spawner = (WaveSpawner)found;
                spawner.StopWaves();
                spawner.EasyWaves.Clear();
                spawner.NormalWaves.Clear();
                spawner.HardWaves.Clear();
            }
            Catalogue = UnitCatalogue.Instance;
            Host.Frames(1);
            foreach (GameObject sent in GameObject.FindGameObjectsWithTag(Tags.Walker))
                Object.DestroyImmediate(sent);
        }

        public static HudDisplay Hud
        {
            get { return HudDisplay.Instance; }
        }

        // The node an object of the chapter stands on ("N05" for the path's
        // own, "Spot1" for N03's spot).
        static PathNode Node(string carrier)
        {
            return GameObject.Find(carrier).GetComponent<PathNode>();
        }

        // A runner at a node of the road, as its spawner sends it towards the
        // goal; its Start has run.
        public WalkerUnit Walker(string node)
        {
            PathNode start = Node(node);
            GameObject made = (GameObject)Object.Instantiate(Runner, start.transform.position, Quaternion.identity);
            WalkerUnit walker = made.GetComponent<WalkerUnit>();
            walker.Follower.SetPosition(start.Position);
            walker.GoalNode = SpawnA.Goal;
            walker.Route = PathGraph.Instance.FindPath(start, SpawnA.Goal).GetSegment(start, SpawnA.Goal);
            Host.Frames(1);
            return walker;
        }

        // A guard of the catalogue standing on a spot at a node.
        public GuardUnit Guard(UnitType type, int level, string node)
        {
            return Place((GameObject)Object.Instantiate(Catalogue.GetPrefab(type, level), Node(node).transform.position,
                                                        Quaternion.identity),
                         node);
        }

        // A guard of the catalogue on a spot that it holds, with the spot's
        // charge bar for its special.
        public GuardUnit GuardWithChargeBar(UnitType type, int level, string node)
        {
            GuardUnit guard = Guard(type, level, node);
            guard.Spot.Guard = guard;
            guard.Spot.CreateChargeBar();
            return guard;
        }

        // A guard made elsewhere (a copy kept from another level) standing
        // on the spot at a node.
        public GuardUnit Place(GameObject made, string node)
        {
            PathNode at = Node(node);
            // The level's own spot on that node.
            BuildSpot spot = at.GetComponent<BuildSpot>();
            // The patrol's two ends on the node itself: the guard stands still.
            spot.AreaEnds = new[] { at.Position, at.Position };
            made.transform.position = at.transform.position;
            GuardUnit guard = made.GetComponent<GuardUnit>();
            guard.Spot = spot;
            guard.Follower.SetPosition(at.Position);
            Host.Frames(1);
            return guard;
        }

        // Which of a walker's four hit effects show: "A", "BD", "" ...
        public static string ShownHitEffects(WalkerUnit walker)
        {
            string shown = "";
            foreach (KeyValuePair<string, Animation> effect in new Dictionary<string, Animation> {
                         { "A", walker.HitEffectA }, { "B", walker.HitEffectB },
                         { "C", walker.HitEffectC }, { "D", walker.HitEffectD } })
            {
                if (effect.Value.transform.parent.gameObject.active)
                    shown += effect.Key;
            }
            return shown;
        }
    }
}
