using NivexEngine;

// The first level's guided steps; its presence keeps the HUD from starting
// the waves itself.
public class Tutorial : MonoBehaviour
{
}
