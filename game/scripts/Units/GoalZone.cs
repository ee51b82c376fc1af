using NivexEngine;

// The trigger at the end of the road: walkers that reach it cost a life
// and leave (or, with KeepUnits, stay there dying).
public class GoalZone : MonoBehaviour
{
    public bool KeepUnits;

    void OnTriggerEnter(Collider other)
    {
        if (!other.gameObject.CompareTag(Tags.Walker))
            return;
        WalkerUnit walker = other.gameObject.GetComponent<WalkerUnit>();
        WalkerController controller = other.gameObject.GetComponent<WalkerController>();
        // A walker is booked once: dead ones and ones already at the goal
        // (a second collider of the same walker) pass.
        if (walker == null || controller == null || walker.IsDead || controller.State == UnitController.AtGoal ||
            controller.State == UnitController.Dying)
            return;
        SendMessage(Messages.PlaySound, SoundCue.Escape, MessageOptions.RequireReceiver);
        controller.ReleaseAttackers();
        HudDisplay hud = HudDisplay.Instance;
        if (hud == null)
            Debug.Log(string.Format(LogLines.GoalReachedWithoutHud, walker.name));
        else
            hud.OnUnitEscaped(walker);
        if (KeepUnits)
        {
            walker.IsDead = true;
            if (controller.Animator != null)
                controller.Animator.Play(AnimationName.death);
            controller.State = UnitController.AtGoal;
        }
        else
        {
            controller.State = UnitController.AtGoal;
            Destroy(other.gameObject);
        }
    }
}
