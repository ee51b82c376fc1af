using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // What bench/GameInteractionBench.cpp times, 1000 calls a loop: a six-
    // item menu's GetPointedItem with the pointer where it is, against the
    // one ScreenToWorldPoint it makes; a camera framing's Update over the
    // chapters' field, against the two ViewportToWorldPoint calls it makes;
    // a spot's cleanup of its 50 walkers (none gone, the common frame)
    // against List.RemoveAll with a predicate that only compares references.
    public static class InteractionBenchTargets
    {
        const int Calls = 1000;

        static MenuScene menus;
        static RadialMenu menu;
        static ViewScene view;
        static CameraFraming framing;
        static Action framingUpdate;
        static List<GameObject> walkerObjects;
        static List<Unit> walkers;

        public static void MakeMenu()
        {
            Drop();
            menus = new MenuScene();
            menu = menus.Open(6, true);
            menu.RequireMove = false;
        }

        public static int PointedItems()
        {
            int sum = 0;
            for (int i = 0; i < Calls; ++i)
                sum += menu.GetPointedItem();
            return sum;
        }

        public static float ScreenToWorldPoints()
        {
            Camera camera = menus.Camera;
            Vector3 pointer = new Vector3(600f, 400f, 10f);
            float sum = 0f;
            for (int i = 0; i < Calls; ++i)
                sum += camera.ScreenToWorldPoint(pointer).x;
            return sum;
        }

        public static void MakeFraming()
        {
            Drop();
            view = new ViewScene(new Vector3(0f, 0f, -150f), 1.5f);
            framing = view.Camera.gameObject.AddComponent<CameraFraming>();
            framing.Bounds = view.Field(Vector3.zero, new Vector3(140f, 95f, 10f));
            // The engine's own calls, as the first frame makes them.
            typeof(CameraFraming).GetMethod("Start", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(framing, null);
            framingUpdate = (Action)Delegate.CreateDelegate(typeof(Action), framing, "Update");
        }

        public static int FramingUpdates()
        {
            for (int i = 0; i < Calls; ++i)
                framingUpdate();
            return Calls;
        }

        public static float ViewportCorners()
        {
            Camera camera = view.Camera;
            float sum = 0f;
            for (int i = 0; i < Calls; ++i)
                sum += camera.ViewportToWorldPoint(new Vector3(0f, 0f, 140f)).x +
                       camera.ViewportToWorldPoint(new Vector3(1f, 1f, 140f)).y;
            return sum;
        }

        public static void MakeWalkers()
        {
            Drop();
            walkerObjects = new List<GameObject>();
            walkers = new List<Unit>();
            for (int i = 0; i < 50; ++i)
            {
                GameObject walker = new GameObject("Walker-Runner-0");
                walkerObjects.Add(walker);
                walkers.Add(walker.AddComponent<WalkerUnit>());
            }
        }

        public static int WalkerCleanups()
        {
            for (int i = 0; i < Calls; ++i)
                BuildSpot.DropGoneWalkers(walkers);
            return walkers.Count;
        }

        static readonly Predicate<Unit> NoReference = unit => ReferenceEquals(unit, null);

        public static int PlainRemoveAlls()
        {
            for (int i = 0; i < Calls; ++i)
                walkers.RemoveAll(NoReference);
            return walkers.Count;
        }

        public static void Drop()
        {
            if (walkerObjects != null)
            {
                foreach (GameObject walker in walkerObjects)
                    Object.DestroyImmediate(walker);
            }
            walkerObjects = null;
            walkers = null;
            if (menus != null)
                menus.Dispose();
            if (framing != null)
                Object.DestroyImmediate(framing);
            if (view != null)
                view.Dispose();
            menus = null;
            menu = null;
            view = null;
            framing = null;
            framingUpdate = null;
        }
    }
}
