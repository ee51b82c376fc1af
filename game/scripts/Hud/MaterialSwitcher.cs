using NivexEngine;

// Swaps the material of the object's text label by index.
public class MaterialSwitcher : MonoBehaviour
{
    public Material[] Materials;

    public void SetMaterial(int index)
    {
        guiText.material = Materials[index];
    }
}
