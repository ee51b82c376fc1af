using NivexEngine;

// A component that answers a message without doing anything.
public class EmptyBehaviour : MonoBehaviour
{
    public void Receive(object argument)
    {
    }
}
