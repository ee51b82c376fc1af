// The plain melee guard: it meets the nearest walker on the path.
public class BasicGuard : GuardController
{
    void Start()
    {
        Selector = Nearest;
    }

    protected override void Update()
    {
        base.Update();
        StandGuard();
    }
}
