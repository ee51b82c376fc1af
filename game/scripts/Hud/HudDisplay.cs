using System.Collections.Generic;
using System.Globalization;
using NivexEngine;

// The level's head-up display and the book of its economy: money, lives,
// enemies and the cost preview as shadowed texts, the refund over an armed
// sell item and a hint strip at the screen's foot; the pause, normal-speed
// and fast-forward buttons; the walkers of each wave still in play and the
// money each wave earned, banked as waves are cleared; and the end of the
// level, lost or won, back to the menu.
public class HudDisplay : MonoBehaviour
{
    public const float LargeFontWidth = 960f;
    public const float WonReturnDelay = 2f;
    // How long a hint stays on the strip, in the level's seconds.
    public const float HintSeconds = 6f;
    // The strip's backdrop reaches this far beyond its letters, in pixels
    // of the 960 x 640 canvas; the strip keeps this far from the screen's
    // sides.
    public const float HintPadding = 8f;
    // Where the strip may stand, its middle on the screen (0 to 1 across
    // and up), in the order tried: the first clear of every spot, guard and
    // box, nearest the foot's middle, below the HUD's top rows.
    static readonly Vector2[] HintPlaces = StripPlaces();

    static Vector2[] StripPlaces()
    {
        List<Vector2> places = new List<Vector2>();
        for (float y = 0.06f; y <= 0.7f; y += 0.02f)
            foreach (float x in new[] { 0.5f, 0.4f, 0.6f, 0.3f, 0.7f })
                places.Add(new Vector2(x, y));
        Vector2 preferred = new Vector2(0.5f, 0.2f);
        places.Sort((a, b) => ((a - preferred).sqrMagnitude).CompareTo((b - preferred).sqrMagnitude));
        return places.ToArray();
    }

    public GUIElement pauseButton;
    public GUIElement normalSpeedButton;
    public GUIElement fastForwardButton;
    public Behaviour pausedSign;
    public GUIText moneyText;
    public GUIText moneyShadow;
    public GUIText livesText;
    public GUIText livesShadow;
    public GUIText costText;
    public GUIText costShadow;
    public GUIText enemiesText;
    public GUIText enemiesShadow;
    public GUIText refundText;
    public GUIText refundShadow;
    public GUIText hintText;
    public GUIText hintShadow;
    // The upgrade slot's price, written on the slot as the refund is on the
    // sell slot, and the hint strip's backdrop.
    public GUIText priceText;
    public GUIText priceShadow;
    // The build menu's prices, one per guard slot, written in the lower
    // part of each slot's face under its glyph, in the face's own paper
    // ink without a shadow (its fill is dark enough): copies of the upgrade
    // price's text, made as a menu first needs them.
    readonly List<GUIText> buildPriceTexts = new List<GUIText>();
    public GUITexture hintBackdrop;
    public Font smallFont;
    public Font largeFont;
    // The refund is written across the armed sell item's face, which the
    // HUD's own letters are too wide for at the widest refund.
    public Font refundSmallFont;
    public Font refundLargeFont;
    public int[] aliveInWave = new int[0];
    public int[] earnedInWave = new int[0];
    public WaveSpawner[] spawners = new WaveSpawner[0];
    public bool option4Copy;
    public int money;
    public int currentWave;
    public int bankedMoney;
    public float fastTimeScale;
    public float refundRatio;
    public bool gameLogicFlag;
    public bool pauseMenuOpen;
    public int unassignedMoney;
    public Color costColor;
    public bool paused;
    public bool fastForward;
    public bool levelControllerPresent;

    private int aliveCount;
    // The level's seconds at which the shown hint goes; the special's hints are each said once a level. The
    // paused line stays while the game is paused with the pause menu
    // closed.
    private float hintEnds = -1f;
    private bool specialHintSaid;
    private bool chargingHintSaid;
    private bool pausedLineShown;
    // The practice's last line, said at the start of the run it handed
    // over to: it stays until the first guard stands or walkers come.
    private string handoverLine;
    // The level ends once: later kills and escapes change the counts only.
    private bool levelEnded;

    private static HudDisplay instance;

    public HudDisplay()
    {
        bankedMoney = -1;
        fastTimeScale = 1f;
        costColor = Color.white;
    }

    public static HudDisplay Instance
    {
        get { return instance; }
    }

    public int AliveCount
    {
        get { return aliveCount; }
        set { aliveCount = value; }
    }

    void Awake()
    {
        Debug.Log(HudLog.LevelStarts);
        PathGraph.Rebuild();
        instance = this;
    }

    // The buttons' rectangles go with the level: a later menu is not
    // kept from them.
    void OnDestroy()
    {
        if (instance == this)
            instance = null;
        foreach (GUIElement button in Buttons())
            RadialMenu.ClearPassiveRect(button);
    }

    // The level's own start waits for the save manager, which may first
    // load a saved game into the scene.
    void Start()
    {
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.RunWhenStarted(OnLevelStart);
        else
        {
            Debug.LogError(HudLog.NoSaveManager);
            OnLevelStart();
        }
        paused = false;
        Show(fastForwardButton, true);
        Show(normalSpeedButton, false);
        Show(pauseButton, true);
        Time.timeScale = 1f;
        RadialMenu.IsOpen = false;
        bool large = Screen.width >= LargeFontWidth;
        Font font = large ? largeFont : smallFont;
        Font refundFont = large ? refundLargeFont : refundSmallFont;
        foreach (GUIText text in Texts())
        {
            if (text != null)
                text.font = IsSlotFigure(text) ? refundFont : font;
        }
        foreach (GUIText shadow in new GUIText[] { moneyShadow, livesShadow, costShadow, enemiesShadow, refundShadow,
                                                   hintShadow, priceShadow })
        {
            if (shadow != null)
                shadow.material.color = Color.black;
        }
    }

    GUIText[] Texts()
    {
        return new GUIText[] { moneyText, moneyShadow, livesText, livesShadow, costText, costShadow,
                               enemiesText, enemiesShadow, refundText, refundShadow, hintText, hintShadow,
                               priceText, priceShadow };
    }

    bool IsSlotFigure(GUIText text)
    {
        return text == refundText || text == refundShadow || text == priceText || text == priceShadow;
    }

    public void OnLevelStart()
    {
        ProgressStore store = ProgressStore.Instance;
        store.autoSaveSlot = 0;
        store.autoSaveEnabled = true;
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null)
            state.progress.runPending = true;
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null && manager.HasLoaded)
            money = bankedMoney;
        else
            bankedMoney = money;
        if (money < 0)
        {
            Debug.LogError(string.Format(HudLog.NegativeMoney, money));
            money = bankedMoney = 0;
        }
        if (currentWave < 0)
        {
            Debug.LogError(string.Format(HudLog.NegativeWave, currentWave));
            currentWave = 0;
        }
        RefreshTexts();
        List<WaveSpawner> found = new List<WaveSpawner>();
        foreach (Object spawner in FindObjectsOfType(typeof(WaveSpawner)))
            found.Add((WaveSpawner)spawner);
        spawners = found.ToArray();
        // The wave tables hold a row per wave up to the saved one: a saved
        // wave far past the level's would ask for more rows than memory has.
        int mostWaves = 0;
        foreach (WaveSpawner spawner in spawners)
        {
            if (spawner.CurrentWaves != null)
                mostWaves = Mathf.Max(mostWaves, spawner.CurrentWaves.Count);
        }
        if (currentWave > mostWaves)
        {
            Debug.LogError(string.Format(HudLog.WaveAfterWaves, currentWave, mostWaves));
            currentWave = mostWaves;
        }
        foreach (WaveSpawner spawner in spawners)
            spawner.PrepareWaves();
        BuildWaveTables();
        // Shown again once the waves are counted: a level whose first walker
        // comes late would show no walkers to come until then.
        RefreshTexts();
        levelControllerPresent = FindFirstObjectOfType(typeof(Tutorial)) != null;
        if (!levelControllerPresent)
        {
            foreach (WaveSpawner spawner in spawners)
                spawner.StartWaves();
        }
        if (state != null && state.progress != null)
            option4Copy = state.progress.option4On;
        string handover = Tutorial.TakeHandoverLine();
        if (handover != null && !levelControllerPresent && !GuardStands())
        {
            ShowHint(handover, false);
            handoverLine = hintText != null ? hintText.text : null;
        }
    }

    static bool GuardStands()
    {
        foreach (Object found in FindObjectsOfType(typeof(BuildSpot)))
        {
            if (((BuildSpot)found).Guard != null)
                return true;
        }
        return false;
    }

    // Indexed by the walkers' own wave numbers, which go on from the wave the
    // level resumed at: the waves before it stay empty.
    void BuildWaveTables()
    {
        int remaining = 0;
        foreach (WaveSpawner spawner in spawners)
        {
            List<Wave> waves = spawner.CurrentWaves;
            if (waves != null)
                remaining = Mathf.Max(remaining, waves.Count);
        }
        aliveInWave = new int[currentWave + remaining];
        earnedInWave = new int[aliveInWave.Length];
        foreach (WaveSpawner spawner in spawners)
        {
            List<Wave> waves = spawner.CurrentWaves;
            for (int k = 0; waves != null && k < waves.Count; ++k)
                aliveInWave[currentWave + k] += waves[k].UnitCount;
        }
    }

    // Speed ------------------------------------------------------------------

    void Update()
    {
        if (hintEnds >= 0f && Time.timeSinceLevelLoad >= hintEnds)
        {
            hintEnds = -1f;
            SetTexts(hintText, hintShadow, string.Empty);
        }
        if (handoverLine != null && (aliveCount > 0 || GuardStands()))
        {
            // Unless another hint took the strip since.
            if (hintText != null && hintText.text == handoverLine)
                SetTexts(hintText, hintShadow, string.Empty);
            handoverLine = null;
        }
        // The camera pans under the strip: it moves clear of what comes
        // beneath it.
        PlaceHint();
        // The menu's close leaves the game paused: the player must learn how
        // it goes on.
        if (paused && !pauseMenuOpen && !pausedLineShown)
        {
            pausedLineShown = true;
            ShowHint(TextTable.GetText(DictKey.PausedHint), false);
        }
        // The pause menu shows and hides buttons too, and the screen may
        // change size: the open radial menu learns each frame where they are.
        KeepPressesFromTheMenu(pauseButton);
        KeepPressesFromTheMenu(normalSpeedButton);
        KeepPressesFromTheMenu(fastForwardButton);
        if (!Input.GetButtonDown(Services.Fire1))
            return;
        Vector3 tap = Input.mousePosition;
        if (Hit(pauseButton, tap))
        {
            RequestSound(SoundCue.Button);
            SetPaused();
        }
        if (!paused)
        {
            // One tap changes the speed once: the one that starts fast
            // forward must not also end it.
            if (!fastForward && Hit(fastForwardButton, tap))
            {
                RequestSound(SoundCue.Button);
                SetFastForward();
            }
            else if (fastForward && Hit(normalSpeedButton, tap))
            {
                RequestSound(SoundCue.Button);
                SetNormalSpeed();
            }
        }
        else if (!pauseMenuOpen && Hit(normalSpeedButton, tap))
        {
            RequestSound(SoundCue.Button);
            SetNormalSpeed();
        }
    }

    // Whether a press at the screen point is the HUD's alone: on a shown
    // button, or any press while the game is paused (the pause menu's).
    public bool TakesPress(Vector3 screenPoint)
    {
        if (paused)
            return true;
        foreach (GUIElement button in Buttons())
        {
            if (Hit(button, screenPoint))
                return true;
        }
        return false;
    }

    // A hidden button is no button: the element's own test ignores whether
    // it is shown.
    static bool Hit(GUIElement button, Vector3 tap)
    {
        return button != null && button.enabled && button.HitTest(tap);
    }

    static void Show(Behaviour button, bool shown)
    {
        if (button == null)
            return;
        button.enabled = shown;
        KeepPressesFromTheMenu(button as GUIElement);
    }

    GUIElement[] Buttons()
    {
        return new GUIElement[] { pauseButton, normalSpeedButton, fastForwardButton };
    }

    // A press on a shown button is the HUD's alone: the open radial menu,
    // whose sectors reach under the buttons, leaves it be.
    static void KeepPressesFromTheMenu(GUIElement button)
    {
        if (button == null)
            return;
        if (button.enabled)
            RadialMenu.SetPassiveRect(button, button.GetScreenRect());
        else
            RadialMenu.ClearPassiveRect(button);
    }

    // The refund and the hint go with the pause: the pause menu's panel
    // covers where they stand.
    public void SetPaused()
    {
        paused = true;
        HideRefund();
        hintEnds = -1f;
        pausedLineShown = false;
        SetTexts(hintText, hintShadow, string.Empty);
        fastForward = false;
        Show(pauseButton, false);
        Show(normalSpeedButton, false);
        pauseMenuOpen = true;
        Show(pausedSign, true);
        Time.timeScale = 0f;
    }

    // The pause menu goes first: closing it shows the normal-speed button,
    // which normal speed hides.
    public void SetNormalSpeed()
    {
        if (pausedLineShown)
        {
            pausedLineShown = false;
            SetTexts(hintText, hintShadow, string.Empty);
        }
        paused = false;
        fastForward = false;
        Show(pausedSign, false);
        Show(pauseButton, true);
        Show(normalSpeedButton, false);
        Show(fastForwardButton, true);
        Time.timeScale = 1f;
    }

    public void SetFastForward()
    {
        paused = false;
        fastForward = true;
        Show(pauseButton, true);
        Show(normalSpeedButton, true);
        Show(fastForwardButton, false);
        Time.timeScale = fastTimeScale;
    }

    // Money and walkers ----------------------------------------------------------

    // The purse, saved with the level, holds at most what an int holds.
    public void AddMoney(int amount, int wave)
    {
        money = StoredNumbers.SaturatingAdd(money, amount, int.MinValue);
        if (wave > -1 && wave < earnedInWave.Length)
            earnedInWave[wave] += amount;
        else
            unassignedMoney += amount;
        RefreshTexts();
        if (RadialMenu.IsOpen && RadialMenu.Current != null)
            RefreshMenuPrices(RadialMenu.Current);
    }

    // Entries greyed for their price come back once the money covers it.
    void RefreshMenuPrices(RadialMenu menu)
    {
        bool[] greyed = menu.GetItemsAlternate();
        bool changed = false;
        for (int i = 0; i < greyed.Length; ++i)
        {
            if (!greyed[i])
                continue;
            int price;
            if (greyed.Length == 2)
            {
                BuildSpot spot = menu.Owner as BuildSpot;
                if (spot == null || spot.Guard == null)
                    continue;
                price = spot.Guard.GetUpgradeCost();
            }
            else if (greyed.Length == UnitCatalogue.TypeCount)
            {
                UnitCatalogue catalogue = UnitCatalogue.Instance;
                if (catalogue == null)
                    continue;
                price = catalogue.GetBaseUnit((UnitType)i).Cost;
            }
            else
                return;
            if (money >= price)
            {
                greyed[i] = false;
                changed = true;
            }
        }
        if (changed)
            menu.SetItemsAlternate(greyed);
    }

    // A walker's wave must be one the tables hold; one outside them is
    // reported, and the walker still leaves play and pays.
    bool LeaveWave(WalkerUnit walker)
    {
        aliveCount -= 1;
        int wave = walker.WaveNumber;
        if (wave < 0 || wave >= aliveInWave.Length)
        {
            Debug.LogError(string.Format(HudLog.WaveOutsideTables, walker.name, wave, aliveInWave.Length));
            return false;
        }
        aliveInWave[wave] -= 1;
        return true;
    }

    public void OnUnitKilled(WalkerUnit walker)
    {
        bool inTables = LeaveWave(walker);
        int reward = walker.Cost;
        int bonus = 0;
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null && state.upgradeSteps.Length > (int)UpgradeId.Reward &&
            state.progress.upgradeLevels.Length > (int)UpgradeId.Reward)
            bonus = (int)((double)reward * state.upgradeSteps[(int)UpgradeId.Reward] *
                          state.progress.upgradeLevels[(int)UpgradeId.Reward]);
        AddMoney(reward + bonus, inTables ? walker.WaveNumber : -1);
        if (levelControllerPresent)
            return;
        CheckLevelEnd();
        if (inTables)
            AdvanceWaveCheckpoint(walker.WaveNumber);
    }

    public void OnUnitEscaped(WalkerUnit walker)
    {
        LevelRun run = LevelRun.Instance;
        if (run == null)
        {
            Debug.Log(HudLog.EscapeWithoutRun);
            return;
        }
        run.lives -= 1;
        bool inTables = LeaveWave(walker);
        RefreshTexts();
        CheckLevelEnd();
        Debug.Log(string.Format(LogLines.WalkerEscaped, run.lives));
        if (inTables)
            AdvanceWaveCheckpoint(walker.WaveNumber);
    }

    // Clearing the current wave banks it, and every wave after it that is
    // already empty.
    public void AdvanceWaveCheckpoint(int wave)
    {
        if (wave < 0 || wave >= aliveInWave.Length || aliveInWave[wave] != 0 || wave != currentWave)
            return;
        for (int w = currentWave; w < aliveInWave.Length; ++w)
        {
            if (aliveInWave[w] == 0)
            {
                bankedMoney = StoredNumbers.SaturatingAdd(bankedMoney, (long)earnedInWave[w] + unassignedMoney, int.MinValue);
                unassignedMoney = 0;
                continue;
            }
            if (w != currentWave)
                OnWaveAdvanced();
            currentWave = w;
            return;
        }
    }

    // What the next save holds: the spots' guards and the run's counts.
    public void OnWaveAdvanced()
    {
        foreach (Object spot in FindObjectsOfType(typeof(BuildSpot)))
            ((BuildSpot)spot).PrepareSave();
        if (LevelRun.Instance != null)
            LevelRun.Instance.SaveCheckpoint();
    }

    public bool AllSpawnersDone()
    {
        foreach (WaveSpawner spawner in spawners)
        {
            if (spawner != null && !spawner.IsEmpty)
                return false;
        }
        return true;
    }

    public int EnemiesLeft()
    {
        int left = aliveCount;
        foreach (WaveSpawner spawner in spawners)
        {
            if (spawner != null)
                left += spawner.UnitsLeft;
        }
        return left;
    }

    // The end -------------------------------------------------------------------

    public void CheckLevelEnd()
    {
        if (levelEnded)
            return;
        LevelRun run = LevelRun.Instance;
        PersistentGameState state = PersistentGameState.Instance;
        if (run != null && run.lives < 1)
        {
            levelEnded = true;
            RequestSound(SoundCue.Lost);
            foreach (WaveSpawner spawner in spawners)
            {
                if (spawner != null)
                    spawner.SendMessage(Messages.Halt);
            }
            run.finished = true;
            foreach (Object unit in FindObjectsOfType(typeof(Unit)))
                ((Unit)unit).SendMessage(Messages.Halt);
            if (state != null)
                ReturnToMenu();
            Debug.Log(LogLines.LevelLost);
        }
        else if (aliveCount == 0 && AllSpawnersDone())
        {
            levelEnded = true;
            RequestSound(SoundCue.Won);
            float score = 0f;
            int reward = 0;
            int lives = 0;
            float damage = 0f;
            if (run != null)
            {
                run.won = true;
                run.finished = true;
                score = run.Score();
                lives = run.lives;
                damage = run.damageTotal;
                if (state != null)
                    reward = run.RewardPoints();
            }
            if (state != null)
                Invoke(nameof(ReturnToMenu), WonReturnDelay);
            // The damage exactly, so that the score can be checked against it.
            Debug.Log(string.Format(CultureInfo.InvariantCulture, LogLines.LevelWon, score, reward, lives,
                                    damage.ToString("R", CultureInfo.InvariantCulture)));
        }
    }

    public void ReturnToMenu()
    {
        Resources.UnloadUnusedAssets();
        Application.LoadLevel(Scenes.Menu);
        Debug.Log(HudLog.BackToMenu);
    }

    // Texts -----------------------------------------------------------------------

    public void RefreshTexts()
    {
        LevelRun run = LevelRun.Instance;
        if (run != null)
            SetTexts(livesText, livesShadow, Number(run.lives));
        SetTexts(moneyText, moneyShadow, Number(money));
        SetTexts(enemiesText, enemiesShadow, Number(EnemiesLeft()));
    }

    // The change of money the prepared action would make: a price comes
    // negated, a refund positive, each shown with its sign. White while the
    // money covers it, red when it does not.
    public void ShowCost(float amount)
    {
        costColor = amount >= -money ? Color.white : Color.red;
        SetTexts(costText, costShadow, amount == 0f ? string.Empty : Signed((int)amount));
        if (costText != null)
            costText.material.color = costColor;
    }

    // What selling pays, over the armed sell item: its middle at the
    // viewport point (0 to 1 across and up).
    public void ShowRefund(Vector2 viewportPoint, int amount)
    {
        ShowOnSlot(refundText, refundShadow, viewportPoint, Signed(amount));
    }

    // What the upgrade costs, over the upgrade slot, with its minus.
    public void ShowUpgradePrice(Vector2 viewportPoint, int price)
    {
        ShowOnSlot(priceText, priceShadow, viewportPoint, Signed(-price));
    }

    static void ShowOnSlot(GUIText text, GUIText shadow, Vector2 viewportPoint, string value)
    {
        foreach (GUIText label in new GUIText[] { text, shadow })
        {
            if (label != null)
                label.transform.position = new Vector3(viewportPoint.x, viewportPoint.y, label.transform.position.z);
        }
        SetTexts(text, shadow, value);
    }

    // What the build menu's guard slot costs, on the slot's face: the
    // figures' middle at the viewport point.
    public void ShowBuildPrice(int slot, Vector2 viewportPoint, int price)
    {
        while (buildPriceTexts.Count <= slot)
            buildPriceTexts.Add(CopyOf(priceText));
        ShowOnSlot(buildPriceTexts[slot], null, viewportPoint, Number(price));
    }

    // The build slot's price text (null before any was shown).
    public GUIText BuildPriceText(int slot)
    {
        return slot < buildPriceTexts.Count ? buildPriceTexts[slot] : null;
    }

    // A copy centred on its point, in the slot figures' font.
    static GUIText CopyOf(GUIText original)
    {
        if (original == null)
            return null;
        GameObject copy = (GameObject)Instantiate(original.gameObject);
        copy.transform.parent = original.transform.parent;
        GUIText text = copy.GetComponent<GUIText>();
        text.anchor = TextAnchor.MiddleCenter;
        text.font = original.font;
        return text;
    }

    // The menu's figures go with it.
    public void HideRefund()
    {
        SetTexts(refundText, refundShadow, string.Empty);
        SetTexts(priceText, priceShadow, string.Empty);
        foreach (GUIText text in buildPriceTexts)
            SetTexts(text, null, string.Empty);
    }

    // The first bar of the level to charge says what it is for, and the
    // first usable special how to release it; later ones say nothing.
    // The tutorial's line may say it already: the strip does not repeat it.
    public void OnSpecialCharging()
    {
        if (chargingHintSaid)
            return;
        chargingHintSaid = true;
        if (!Tutorial.LineSays(DictKey.SpecialCharging))
            ShowHint(TextTable.GetText(DictKey.SpecialCharging));
    }

    public void OnSpecialUsable()
    {
        if (specialHintSaid)
            return;
        specialHintSaid = true;
        if (!Tutorial.LineSays(DictKey.SpecialReady))
            ShowHint(SpecialLine(ReadyLine));
    }

    // A hint shown for a while ends now; one that stays for its state
    // (the game paused, the run's first line) stays.
    public void EndPassingHint()
    {
        if (hintEnds < 0f)
            return;
        hintEnds = -1f;
        SetTexts(hintText, hintShadow, string.Empty);
    }

    // Whether the strip says something now.
    public bool HintShown
    {
        get { return hintText != null && !string.IsNullOrEmpty(hintText.text); }
    }

    // The special's table entry: its ready line, then its released line.
    const int ReadyLine = 0;
    const int ReleasedLine = 1;

    static string SpecialLine(int line)
    {
        string[] lines = TextTable.GetLines(DictKey.SpecialReady);
        return lines != null && line < lines.Length ? lines[line] : string.Empty;
    }

    // The ready line has been acted on: it goes with the release, where it
    // would go on asking for a tap on a bar no longer gold.
    // Its place on the strip goes to the released line: the bar's colour
    // alone is easily missed in a fight.
    public void OnSpecialReleased()
    {
        ShowHint(SpecialLine(ReleasedLine), true);
    }

    public void ShowHint(string hint)
    {
        ShowHint(hint, true);
    }

    // A hint for a while, or one that stays until its state ends.
    void ShowHint(string hint, bool forAWhile)
    {
        SetTexts(hintText, hintShadow, Fitted(hint));
        hintEnds = forAWhile ? Time.timeSinceLevelLoad + HintSeconds : -1f;
        PlaceHint();
        Debug.Log(string.Format(HudLog.Hint, hint));
    }

    // The strip at the first of its heights where neither its letters nor
    // its backdrop cover a build spot, a guard or the tutorial's box, its
    // backdrop fitted round the letters; hidden with them.
    public void PlaceHint()
    {
        if (hintText == null)
            return;
        bool shown = !string.IsNullOrEmpty(hintText.text);
        if (hintBackdrop != null && hintBackdrop.enabled != shown)
            hintBackdrop.enabled = shown;
        if (!shown)
            return;
        List<Rect> covered = CoveredRects();
        Vector2 place = HintPlaces[0];
        foreach (Vector2 candidate in HintPlaces)
        {
            MoveHint(candidate);
            Rect tried = HintArea();
            if (tried.xMin >= 0f && tried.xMax <= Screen.width && !Overlaps(tried, covered))
            {
                place = candidate;
                break;
            }
        }
        MoveHint(place);
        if (hintBackdrop == null)
            return;
        Rect area = HintArea();
        hintBackdrop.transform.position = new Vector3((area.xMin + area.xMax) / 2f / Screen.width,
                                                      (area.yMin + area.yMax) / 2f / Screen.height,
                                                      hintBackdrop.transform.position.z);
        hintBackdrop.transform.localScale = new Vector3(area.width / Screen.width, area.height / Screen.height, 1f);
    }

    void MoveHint(Vector2 place)
    {
        foreach (GUIText text in new GUIText[] { hintText, hintShadow })
        {
            if (text != null)
                text.transform.position = new Vector3(place.x, place.y, text.transform.position.z);
        }
    }

    // The letters and their shadow with the backdrop's padding, in screen
    // pixels (y up).
    public Rect HintArea()
    {
        Rect letters = hintText.GetScreenRect(null);
        if (hintShadow != null && !string.IsNullOrEmpty(hintShadow.text))
        {
            Rect shadow = hintShadow.GetScreenRect(null);
            letters = Rect.MinMaxRect(Mathf.Min(letters.xMin, shadow.xMin), Mathf.Min(letters.yMin, shadow.yMin),
                                      Mathf.Max(letters.xMax, shadow.xMax), Mathf.Max(letters.yMax, shadow.yMax));
        }
        float pad = HintPadding * Screen.width / 960f;
        return Rect.MinMaxRect(letters.xMin - pad, letters.yMin - pad, letters.xMax + pad, letters.yMax + pad);
    }

    // What the strip must not cover, in screen pixels (y up): each spot's
    // tap box, each guard's figure, and the tutorial's box.
    public static List<Rect> CoveredRects()
    {
        List<Rect> covered = new List<Rect>();
        Camera view = Camera.main;
        if (view == null)
            return covered;
        foreach (Object found in FindObjectsOfType(typeof(BuildSpot)))
        {
            BuildSpot spot = (BuildSpot)found;
            SpotTapDetector tap = spot.TapDetector;
            if (tap != null && tap.collider != null)
                covered.Add(ScreenRectOf(view, tap.collider.bounds));
            if (spot.Guard != null)
                covered.Add(ScreenRectOf(view, GuardBounds(spot.Guard)));
        }
        Tutorial tutorial = (Tutorial)FindFirstObjectOfType(typeof(Tutorial));
        if (tutorial != null && tutorial.enabled && tutorial.gameObject.active && tutorial.Step != TutorialStep.Leaving)
            covered.Add(tutorial.ScreenBoxRect());
        return covered;
    }

    // A guard's figure: its renderers' bounds, or a figure's size round it.
    static Bounds GuardBounds(Unit guard)
    {
        Bounds bounds = new Bounds(guard.transform.position, Vector3.one * GuardFigureSize);
        foreach (Renderer part in guard.GetComponentsInHierarchy<Renderer>())
        {
            if (part != null && part.enabled)
                bounds.Encapsulate(part.bounds);
        }
        return bounds;
    }

    const float GuardFigureSize = 12f;

    static Rect ScreenRectOf(Camera view, Bounds bounds)
    {
        Vector3 min = bounds.min, max = bounds.max;
        float xMin = float.MaxValue, yMin = float.MaxValue, xMax = float.MinValue, yMax = float.MinValue;
        for (int corner = 0; corner < 8; ++corner)
        {
            Vector3 p = new Vector3((corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                                    (corner & 4) != 0 ? max.z : min.z);
            Vector3 s = view.WorldToScreenPoint(p);
            xMin = Mathf.Min(xMin, s.x);
            yMin = Mathf.Min(yMin, s.y);
            xMax = Mathf.Max(xMax, s.x);
            yMax = Mathf.Max(yMax, s.y);
        }
        return Rect.MinMaxRect(xMin, yMin, xMax, yMax);
    }

    static bool Overlaps(Rect area, List<Rect> covered)
    {
        foreach (Rect r in covered)
        {
            if (area.xMin < r.xMax && r.xMin < area.xMax && area.yMin < r.yMax && r.yMin < area.yMax)
                return true;
        }
        return false;
    }

    // A line wider than the screen breaks at the space nearest its middle,
    // so that every letter of a long language's line stays on the screen.
    string Fitted(string hint)
    {
        if (hintText == null || hint.IndexOf(' ') < 0)
            return hint;
        hintText.text = hint;
        float room = Screen.width - 4f * HintPadding * Screen.width / 960f;
        if (hintText.GetScreenRect(null).width <= room)
            return hint;
        int middle = hint.Length / 2;
        int before = hint.LastIndexOf(' ', middle), after = hint.IndexOf(' ', middle);
        int at = before < 0 ? after : after < 0 || middle - before <= after - middle ? before : after;
        return hint.Substring(0, at) + "\n" + hint.Substring(at + 1);
    }

    static string Number(int n)
    {
        return n.ToString(CultureInfo.InvariantCulture);
    }

    // A change of money: a cost with its minus, a gain with a plus.
    static string Signed(int n)
    {
        return n > 0 ? "+" + Number(n) : Number(n);
    }

    static void SetTexts(GUIText text, GUIText shadow, string value)
    {
        if (shadow != null)
            shadow.text = value;
        if (text != null)
            text.text = value;
    }

    void RequestSound(SoundCue cue)
    {
        SendMessage(Messages.PlaySound, cue, MessageOptions.DontRequireReceiver);
    }
}
