// The options screen's pages. The pages the help menu opens carry the
// options' back mark in their names: back from them returns to the help
// menu, back from the others to the options page.
public enum OptionsPage
{
    Settings = 0,
    HelpMenu = 1,
    Texts = 2,
    Blank3 = 3,
    SubTexts = 4,
    SubSlides = 5,
    SubNotes = 6,
    Blank7 = 7,
    SubTutorial = 8,
    SubTutorialMore = 9,
}
