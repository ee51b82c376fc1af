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
        switch (State)
        {
        case Alert: State = Idle; break;
        case Idle: Tick(); break;
        case Fighting: FaceTargetWhileStanding(); break;
        }
    }
}
