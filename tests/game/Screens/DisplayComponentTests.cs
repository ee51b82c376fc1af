using System.Collections.Generic;
using System.Text;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    public static class DisplayComponentTests
    {
        [Test]
        public static void ThePanelShowsTheFirstLineOfItsTextAtItsPlace()
        {
            Host.LoadLevel(Scenes.Gallery);
            Host.Frames(2);
            string[] lines = TextTable.GetLines(DictKey.ChapterEnds);
            Check.True(lines.Length > 1, "a text of several lines");
            Drawn line = Drawn.WithText(lines[0]).Find(d => d.Where.x == 50f && d.Where.y == 50f);
            Check.True(line != null && line.Where.width == 400f && line.Where.height == 400f,
                       "line 0 in (50, 50, 400, 400), screen pixels");
            Check.True(!Drawn.Shows(lines[1]), "and only that line");
        }

        [Test]
        public static void APanelWithoutItsTextReportsOnceAndShowsNothing()
        {
            // A table whose English section lacks the panel's key.
            Host.AddTextResource("texts/short", Encoding.UTF8.GetBytes("::English\n[Start]\nStart\n"));
            TextTable.ResourcePath = "texts/short";
            TextTable.Load(Language.English);
            try
            {
                GameObject holder = new GameObject("Panel without text");
                TextPanel panel = holder.AddComponent<TextPanel>();
                panel.style = new GUIStyle();
                List<string> errors = LogRecorder.CaptureErrors(() => Host.Frames(3));
                Check.Equal(2, errors.Count, "the table's missing key and the load's error, once: " + string.Join(" / ", errors.ToArray()));
                Check.True(errors[1].Contains("NullReferenceException"), "the load ends with an error: " + errors[1]);
                Check.Equal("", panel.text, "the panel stays empty");
            }
            finally
            {
                TextTable.ResourcePath = Texts.Path;
                TextTable.Load(Language.English);
            }
        }

        [Test]
        public static void TheSwitchSetsTheNamedMaterialOrRaisesAndKeepsIt()
        {
            Host.LoadLevel(Scenes.Gallery);
            Host.Frames(1);
            GameObject label = GameObject.Find("Label");
            TextMaterialSwitch materialSwitch = (TextMaterialSwitch)label.GetComponent(typeof(TextMaterialSwitch));
            Check.Equal(2, materialSwitch.materials.Length, "two materials");
            materialSwitch.SetMaterial(1);
            Check.True(label.guiText.material.name.StartsWith(materialSwitch.materials[1].name),
                       "the last one: " + label.guiText.material.name);
            Check.Throws<System.IndexOutOfRangeException>(() => materialSwitch.SetMaterial(2), "past the end");
            Check.True(label.guiText.material.name.StartsWith(materialSwitch.materials[1].name), "nothing changed");
            materialSwitch.SetMaterial(0);
            Check.True(label.guiText.material.name.StartsWith(materialSwitch.materials[0].name), "the first again");

            TextMaterialSwitch bare = new GameObject("No text").AddComponent<TextMaterialSwitch>();
            bare.materials = materialSwitch.materials;
            Check.Throws<ComponentMissingException>(() => bare.SetMaterial(0), "no GUI text to set");
        }

        [Test]
        public static void TheSetterHidesItselfOnceItStarts()
        {
            HideFlagsSetter setter = new GameObject("Hidden").AddComponent<HideFlagsSetter>();
            Check.Equal(0, setter.hideFlags, "nothing before its start");
            Host.Frames(1);
            Check.Equal(2, setter.hideFlags, "hide flags 2 after it");
        }
    }
}
