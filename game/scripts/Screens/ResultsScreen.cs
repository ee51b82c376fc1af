using System;
using NivexEngine;

// The first screen after a level: it books the run once into the profile's
// record (points, best score, stages, achievements) and shows the won, lost
// or game-completed page, each with a share button; the won page also asks
// for a store review. Back leads a won run through the story pages that
// close it, a lost one straight to the main menu.
public class ResultsScreen : ScreenBase
{
    public Texture completedBackground;
    public Texture wonBackground;
    public Texture lostBackground;
    public Texture storyBackground;
    public string titleStyleName;
    public string iconStyleName;
    public string bodyStyleName;
    public string bodyShadowStyleName;
    public string storeUrl;
    public string reviewTitle;
    public string reviewMessage;
    public string[] storyLines;
    public string[] chapterEndTexts;
    public string[] achievementNames;
    public Texture[] achievementPictures;
    public string scoreCaption;
    public string bestCaption;
    public string newAchievementCaption;
    public string continueCaption;
    public string shareHint;
    public string pointsCaption;
    public string finalStoryText;
    public ProgressRecord record;
    public AchievementsScreen achievementsScreen;
    public int scoreTotalThreshold;
    public Rect backButtonRect;
    public Rect storyArea;
    public Rect shareButtonRect;
    public Rect shareNoteRect;
    public Rect titleRect;
    public Rect scoreRect;
    public Rect bestRect;
    public Rect pointsRect;
    public Rect newAchievementRect;
    public Rect achievementNameRect;
    public Rect achievementPictureRect;
    public Rect storyTextRect;
    public Rect continueButtonRect;
    public Rect reviewRect;
    public int storyLineCount;
    public int score;
    public int halfScore;
    public int rewardPoints;
    public int shownBestScore;
    public int chapterAtStart;
    public bool gameCompleted;
    public bool won;
    public bool shared;
    public bool showStory;
    public bool shareTried;
    public bool reviewAsked;
    public bool storyLinesPage;
    public bool finalTextPage;
    public bool chapterTextPage;
    public int newAchievement;

    ScreenTables tables;

    public ResultsScreen()
    {
        scoreTotalThreshold = 100000;
        titleStyleName = ScreenStyles.Title;
        iconStyleName = MenuStyles.AchievementPicture;
        bodyStyleName = MenuStyles.Description;
        bodyShadowStyleName = ScreenStyles.Shadow;
        storeUrl = MenuLiterals.StoreUrl;
        reviewTitle = MenuLiterals.ReviewTitle;
        newAchievement = (int)AchievementId.None;
    }

    void Awake()
    {
        tables = new ScreenTables(GetType().Name);
    }

    // Once for a run: the screen object lives as long as the menu scene.
    void Start()
    {
        Prepare();
    }

    // The texts are read first: without a game state or a run the page
    // still shows its captions, with zeros.
    public void Prepare()
    {
        LoadTexts();
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        record = state.progress;
        LevelRun run = LevelRun.Instance;
        if (run == null)
            return;
        won = run.won;
        CheckGameCompleted();
        ReadScores(run);
        rewardPoints = run.RewardPoints();
        chapterAtStart = record.chosenChapter;
        shared = false;
        Evaluate();
        PlayResultSound();
    }

    void LoadTexts()
    {
        achievementsScreen = (AchievementsScreen)GetComponent(typeof(AchievementsScreen));
        reviewMessage = TextTable.GetText(DictKey.ReviewMessage);
        pointsCaption = TextTable.GetText(DictKey.Points);
        storyLines = TextTable.GetLines(DictKey.ClosingStory);
        chapterEndTexts = TextTable.GetLines(DictKey.ChapterEnds);
        achievementNames = TextTable.GetLines(DictKey.AchievementNames);
        scoreCaption = TextTable.GetText(DictKey.Score);
        bestCaption = TextTable.GetText(DictKey.Best);
        newAchievementCaption = TextTable.GetText(DictKey.NewAchievement);
        finalStoryText = TextTable.GetText(DictKey.FinalStory);
        continueCaption = TextTable.GetText(DictKey.Continue);
        shareHint = TextTable.GetText(DictKey.ShareHint);
        achievementPictures = achievementsScreen != null ? achievementsScreen.achievementPictures : null;
    }

    public void CheckGameCompleted()
    {
        bool anyAllStages = false;
        for (int id = (int)AchievementId.AllEasy; id <= (int)AchievementId.AllHard; ++id)
            anyAllStages |= id < record.achievements.Length && record.achievements[id];
        gameCompleted = won && record.chosenChapter == record.completedStages.Length - 1 && anyAllStages;
    }

    public void ReadScores(LevelRun run)
    {
        score = (int)run.Score();
        halfScore = score / 2;
        shownBestScore = record.ShownBestScore;
    }

    public void Evaluate()
    {
        LevelRun run = LevelRun.Instance;
        if (PersistentGameState.Instance == null || run == null)
            return;
        record.AddBonusPoints(run.RewardPoints());
        if (!won && halfScore > shownBestScore)
            record.bestScore = halfScore;
        if (won && record.bestScore < score)
        {
            record.bestScore = score;
            shownBestScore = score;
        }
        if (won && record.completedStages.Length > 0)
        {
            int chapter = tables.Clamp("chapter", run.chapter, record.completedStages.Length);
            if (record.completedStages[chapter] < run.stage + 1)
                record.completedStages[chapter] = run.stage + 1;
            record.RecordStageScore(chapter, run.stage, score);
        }
        record.runPending = false;
        newAchievement = (int)AchievementId.None;
        int total = record.TotalScore;
        if (total >= 500)
            Award(AchievementId.Score500);
        if (total >= 1000)
            Award(AchievementId.Score1000);
        if (total >= 2500)
            Award(AchievementId.Score2500);
        for (int j = 0; j < 3; ++j)
        {
            int id = (int)AchievementId.AllEasy + j;
            if (!record.achievements[id] && AllChaptersAbove(j))
                Award((AchievementId)id);
        }
        // "Won with 1 guard" and "with 2 guards" name a win: a lost run with
        // one guard placed earns neither, however many chapters are reached.
        bool everyChapterReached = record.CountReachedLevels() == record.completedStages.Length;
        if (won && run.unitTally == 1 && everyChapterReached)
            Award(AchievementId.OneGuard);
        if (won && run.unitTally == 2 && everyChapterReached)
            Award(AchievementId.TwoGuards);
        // The tally counts the build spots that received a guard, once each.
        record.AddToTallyTotal(run.unitTally);
        if (record.tallyTotal >= 50)
            Award(AchievementId.Tally50);
        if (record.tallyTotal >= 100)
            Award(AchievementId.Tally100);
        if (record.tallyTotal >= 250)
            Award(AchievementId.Tally250);
        if (run.stage == (int)StageId.Hard && run.unitTally == 1 && run.lives == run.maxLives)
            Award(AchievementId.HardFlawless);
        record.AddToScoreTotal(score);
        if (record.scoreTotal >= scoreTotalThreshold)
            Award(AchievementId.ScoreTotal);
        if (chapterAtStart == (int)ChapterId.Chapter02 && reviewAsked)
            Award(AchievementId.Reviewer);
        // Saved before the line that a play waits for.
        PersistentGameState.Instance.SaveProfile();
        Debug.Log(string.Format(MenuLog.Results, won, score, shownBestScore, rewardPoints, record.bonusPoints,
                                string.Join(",", Array.ConvertAll(record.completedStages, s => s.ToString())),
                                newAchievement));
    }

    public void Award(AchievementId id)
    {
        int index = (int)id;
        if (record.achievements[index])
            return;
        record.achievements[index] = true;
        record.lastAchievement = index;
        newAchievement = index;
    }

    public bool AllChaptersAbove(int stages)
    {
        foreach (int completed in record.completedStages)
        {
            if (completed <= stages)
                return false;
        }
        return true;
    }

    public void PlayResultSound()
    {
        if (record.soundEffectsOn)
            RequestSound(won ? SoundCue.Won : SoundCue.Lost);
    }

    public override void OnGUI()
    {
        base.OnGUI();
        if (showStory)
        {
            background = storyBackground;
            if (chapterTextPage)
                DrawChapterText();
            if (finalTextPage)
            {
                chapterTextPage = false;
                storyLinesPage = false;
                DrawFinalText();
            }
            if (storyLinesPage)
            {
                finalTextPage = false;
                chapterTextPage = false;
                DrawStoryLines();
            }
            return;
        }
        if (!gameCompleted && won)
        {
            background = wonBackground;
            GUI.Label(titleRect, TextTable.GetText(DictKey.WonTitle), (GUIStyle)titleStyleName);
            GUI.Label(scoreRect, MenuDrawing.Captioned(scoreCaption, MenuLiterals.ResultSeparator, score), (GUIStyle)MenuStyles.Figure);
            GUI.Label(bestRect, MenuDrawing.Captioned(bestCaption, MenuLiterals.ResultSeparator, shownBestScore), (GUIStyle)MenuStyles.Figure);
            DrawNewAchievement();
            GUI.Label(pointsRect, MenuDrawing.Captioned(pointsCaption, MenuLiterals.PointsSeparator, rewardPoints), (GUIStyle)MenuStyles.Figure);
            DrawReview();
        }
        else if (!gameCompleted)
        {
            background = lostBackground;
            GUI.Label(titleRect, TextTable.GetText(DictKey.LostTitle), (GUIStyle)titleStyleName);
            GUI.Label(scoreRect, MenuDrawing.Captioned(scoreCaption, MenuLiterals.ResultSeparator, halfScore), (GUIStyle)MenuStyles.Figure);
            GUI.Label(bestRect, MenuDrawing.Captioned(bestCaption, MenuLiterals.ResultSeparator, shownBestScore), (GUIStyle)MenuStyles.Figure);
        }
        else
        {
            background = completedBackground;
            GUI.Label(titleRect, TextTable.GetText(DictKey.CompletedTitle), (GUIStyle)titleStyleName);
            GUI.Label(bestRect, MenuDrawing.Captioned(bestCaption, MenuLiterals.ResultSeparator, shownBestScore), (GUIStyle)MenuStyles.Figure);
            GUI.Label(scoreRect, MenuDrawing.Captioned(scoreCaption, MenuLiterals.ResultSeparator, score), (GUIStyle)MenuStyles.Figure);
            GUI.Label(pointsRect, MenuDrawing.Captioned(pointsCaption, MenuLiterals.PointsSeparator, rewardPoints), (GUIStyle)MenuStyles.Figure);
            DrawNewAchievement();
        }
        DrawShare();
        if (DrawBackButton(backButtonRect))
        {
            RequestSound(SoundCue.Advance);
            shareTried = false;
            shared = false;
            if (!won)
                ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            showStory = true;
            chapterTextPage = true;
        }
    }

    void DrawNewAchievement()
    {
        if (newAchievement == (int)AchievementId.None)
            return;
        GUI.Label(newAchievementRect, newAchievementCaption);
        DrawAchievement();
    }

    public void DrawAchievement()
    {
        if (newAchievement == (int)AchievementId.None)
            return;
        GUI.Label(achievementPictureRect, tables.Entry(achievementPictures, newAchievement, "achievementPictures"),
                  (GUIStyle)iconStyleName);
        GUI.Label(achievementNameRect, tables.Line(achievementNames, newAchievement, "achievementNames"));
    }

    public void DrawShare()
    {
        OptionsScreen options = (OptionsScreen)GetComponent(typeof(OptionsScreen));
        if (GUI.Button(shareButtonRect, string.Empty, (GUIStyle)extraStyleName) && !shared && options != null)
        {
            RequestSound(SoundCue.Advance);
            options.ShareResult();
            shared = options.resultPosted;
            shareTried = true;
        }
        GUIStyle body = bodyStyleName;
        if (!shareTried)
            GUI.Label(shareNoteRect, shareHint, body);
        else if (shared)
            GUI.Label(shareNoteRect, TextTable.GetText(DictKey.Shared), body);
        else
            GUI.Label(shareNoteRect, TextTable.GetText(DictKey.ShareFailed), body);
    }

    public void DrawReview()
    {
        if (reviewAsked)
        {
            GUI.Label(reviewRect, TextTable.GetText(DictKey.ThanksForRating));
            return;
        }
        if (!GUI.Button(reviewRect, TextTable.GetText(DictKey.RateGame)))
            return;
        ReviewBinding.AskForReview(reviewTitle, reviewMessage, storeUrl);
        reviewAsked = true;
        PersistentGameState state = PersistentGameState.Instance;
        if (record != null)
        {
            record.achievements[(int)AchievementId.Reviewer] = true;
            if (state != null)
                state.SaveProfile();
        }
    }

    public void DrawChapterText()
    {
        int chapter = record != null ? tables.Clamp("chosenChapter", record.chosenChapter, ScreenTables.ChapterCount) : 0;
        GUI.Label(storyTextRect, tables.Line(chapterEndTexts, chapter, "chapterEndTexts"), (GUIStyle)bodyStyleName);
        DrawContinue();
    }

    public void DrawFinalText()
    {
        GUI.Label(storyTextRect, finalStoryText, (GUIStyle)bodyStyleName);
        DrawContinue();
    }

    public void DrawStoryLines()
    {
        if (storyLines == null || storyLines.Length == 0)
            return;
        storyLineCount = storyLines.Length;
        MenuDrawing.ShadowedLines(storyArea, storyLines, bodyShadowStyleName, bodyStyleName);
        DrawContinue();
    }

    public void DrawContinue()
    {
        if (!GUI.Button(continueButtonRect, continueCaption))
            return;
        RequestSound(SoundCue.Advance);
        if (chapterTextPage && gameCompleted)
            finalTextPage = true;
        if (finalTextPage)
            storyLinesPage = true;
        else
        {
            LevelRun run = LevelRun.Instance;
            if (run != null)
                Destroy(run.gameObject);
            gameCompleted = false;
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
        }
    }
}
