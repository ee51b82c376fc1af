using NivexEngine;

// A screen-space selection wheel on its spot, drawn as one textured object
// whose texture shows the highlighted sector: on an empty spot six sectors,
// one per unit type, clockwise from up; on an occupied spot the right half
// upgrades and the left half sells. Lifting the finger chooses; the scene
// set-up shows it and sets its spot. While shown, the camera stands still.
public class SectorSelector : MonoBehaviour
{
    const int NoSector = 6;
    const int UpgradeAction = 0;
    const int SellAction = 1;
    const int NoAction = 2;
    const float DegreesPerSector = 60f;

    public Texture[] BuildTextures = new Texture[0];
    public Texture[] ActionTextures = new Texture[0];
    public BuildSpot Spot;
    public Behaviour CameraControl;
    public float DeadZone = 20f;
    public int Sector = -1;

    private static SectorSelector instance;

    public static SectorSelector Instance
    {
        get { return instance; }
        set { instance = value; }
    }

    // The pointer's offset from the screen's centre (both halves whole pixels).
    static Vector3 FromCentre(Vector3 pointer, int width, int height)
    {
        return pointer - new Vector3(width / 2, height / 2, 0f);
    }

    // The unit-type sector under the pointer on a screen of width x height,
    // 6 for none (in the dead zone).
    public static int BuildSector(Vector3 pointer, int width, int height, float deadZone)
    {
        Vector3 v = FromCentre(pointer, width, height);
        if (v.magnitude < deadZone)
            return NoSector;
        int s = (int)Vector3.Angle(Vector3.up, v) / (int)DegreesPerSector;
        // Left of the centre the sectors run on clockwise: 5 at the top,
        // 3 at the bottom, where the angle may round to 180. Straight down
        // (180 on the right) is 3 already.
        return v.x < 0f ? 5 - Mathf.Min(s, 2) : s;
    }

    // The action under the pointer on an occupied spot: upgrade right,
    // sell left, none in the dead zone.
    public static int ActionSector(Vector3 pointer, int width, int height, float deadZone)
    {
        Vector3 v = FromCentre(pointer, width, height);
        if (v.magnitude < deadZone)
            return NoAction;
        return v.x < 0f ? SellAction : UpgradeAction;
    }

    void Start()
    {
        Camera view = Camera.main;
        gameObject.SetActiveWithChildren(false);
        CameraControl = view != null ? view.GetComponent<CameraFraming>() : null;
    }

    void OnEnable()
    {
        if (CameraControl != null)
            CameraControl.enabled = false;
    }

    void OnDisable()
    {
        if (CameraControl != null)
            CameraControl.enabled = true;
    }

    void Update()
    {
        if (Input.GetMouseButtonUp(0))
        {
            Choose();
            gameObject.SetActiveWithChildren(false);
            Sector = -1;
            ShowTexture(BuildTextures, NoSector);
        }
        else if (Input.GetMouseButton(0))
        {
            if (Spot != null && Spot.Guard != null)
                TrackAction();
            else
                TrackBuild();
        }
    }

    static bool IsAvailable(int sector)
    {
        UnitCatalogue catalogue = UnitCatalogue.Instance;
        return sector >= 0 && sector < NoSector && catalogue != null && catalogue.IsAvailable((UnitType)sector);
    }

    // What a spot's menu would refuse now: the game stands still, or the
    // guard is upgrading, or recovering while the HUD allows no menus then.
    bool SpotIsBusy()
    {
        if (Time.timeScale == 0f)
            return true;
        GuardController control = Spot.Guard != null ? Spot.Guard.Controller as GuardController : null;
        if (control == null)
            return false;
        HudDisplay hud = HudDisplay.Instance;
        return control.State == UnitController.Upgrading ||
               (control.State == UnitController.Recovering && !(hud != null && hud.gameLogicFlag));
    }

    void Choose()
    {
        if (Spot == null || SpotIsBusy())
            return;
        if (Spot.Guard == null)
        {
            if (IsAvailable(Sector))
                Spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab((UnitType)Sector, 0), BuildSpot.PlaceBuy);
        }
        else if (Sector == UpgradeAction)
        {
            Spot.Upgrade();
        }
        else if (Sector == SellAction)
        {
            Spot.Sell();
        }
    }

    void TrackBuild()
    {
        int s = BuildSector(Input.mousePosition, Screen.width, Screen.height, DeadZone);
        if (s == Sector)
            return;
        Sector = s;
        if (s == NoSector || IsAvailable(s))
            ShowTexture(BuildTextures, s);
    }

    void TrackAction()
    {
        int s = ActionSector(Input.mousePosition, Screen.width, Screen.height, DeadZone);
        if (s == Sector)
            return;
        Sector = s;
        Debug.Log(string.Format(LogLines.SelectorAction, s));
        ShowTexture(ActionTextures, s);
    }

    void ShowTexture(Texture[] textures, int index)
    {
        Renderer look = GetComponent<Renderer>();
        if (look != null && textures != null && index >= 0 && index < textures.Length)
            look.material.mainTexture = textures[index];
    }
}
