using System;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    // Saved references and the helpers the save system shares.
    public static class ReferenceTests
    {
        [Test]
        public static void ReferenceTextsParseToTheirFirstTwoParts()
        {
            Guid id = Guid.NewGuid();
            ObjectReference back = new ObjectReference(new ObjectReference(id, 4).ToString());
            Check.Equal(id, back.id, "round trip id");
            Check.Equal(4, back.index, "round trip index");
            Check.Equal(id.ToString("D") + "\t4", new ObjectReference(id, 4).ToString(), "text");

            ObjectReference empty = new ObjectReference("");
            Check.Equal(Guid.Empty, empty.id, "empty text id");
            Check.Equal(0, empty.index, "empty text index");
            ObjectReference three = new ObjectReference(id.ToString("N") + "\t2\t9");
            Check.Equal(id, three.id, "three parts: id (any Guid form)");
            Check.Equal(2, three.index, "three parts: index");
            foreach (string bad in new string[] { "zz\t1", "g\tx", id + "\tx", id + "\t99999999999" })
                Check.Throws<FormatException>(() => new ObjectReference(bad), "'" + bad + "'");
        }

        [Test]
        public static void MembershipAndSelectionOrder()
        {
            Check.True(!StringArrays.Contains("a", new string[0]), "an empty array");
            Check.True(StringArrays.Contains(null, new string[] { "a", null }), "a null element equals null");
            Check.True(!StringArrays.Contains("A", new string[] { "a" }), "ordinal");

            MemberSelectionComparer comparer = new MemberSelectionComparer();
            MemberSelection named = Saveables.Select(typeof(SaveProbe), 3);
            MemberSelection unnamed = new MemberSelection();
            Check.Equal(1, comparer.Compare(named, unnamed), "a second record without a type name");
            Check.True(comparer.Compare(Saveables.Select(typeof(AardvarkProbe), 3), Saveables.Select(typeof(ZebraProbe), 3)) < 0, "by type name");
            Check.Throws<InvalidCastException>(() => comparer.Compare("a", named), "not a selection");
        }

        // A reference to another saveable's Transform is written while that
        // saveable has not been saved yet, and is assigned again after a load.
        [Test]
        public static void AReferenceToAComponentComesBackAfterALoad()
        {
            SceneSaveManager manager = SceneSaveManager.Instance;
            SaveProbe referring;
            Saveables.Make("Referring", out referring, "part", "owner", "parts");
            SaveProbe target;
            PrefsStore targetStore = Saveables.Make("Target", out target, "number");
            referring.part = target.transform;
            referring.owner = target.gameObject;
            referring.parts = new Component[] { target, referring.transform };
            manager.Save("R", 0);

            int referringIndex = Array.IndexOf(manager.fixedObjects, referring.GetComponent(typeof(PrefsStore)));
            string record = "R|0|" + referringIndex + "|0|";
            Check.Equal(targetStore.Id.ToString("D") + "\t1", PlayerPrefs.GetString(record + "f1"), "the Transform's reference (part is f1)");
            Check.Equal(targetStore.Id.ToString("D") + "\t0", PlayerPrefs.GetString(record + "f0"), "the game object's reference");

            referring.part = null;
            referring.owner = null;
            referring.parts = null;
            manager.Load("R", 0);
            Check.True(referring.part == target.transform, "the Transform again");
            Check.True(referring.owner == target.gameObject, "the game object again");
            Check.True(referring.parts != null && referring.parts.Length == 2 && referring.parts[0] == target &&
                       referring.parts[1] == referring.transform, "the component array again");
        }
    }
}
