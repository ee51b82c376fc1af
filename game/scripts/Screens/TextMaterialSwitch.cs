using NivexEngine;

// Gives the object's GUI text one of the materials set on the component.
public class TextMaterialSwitch : MonoBehaviour
{
    public Material[] materials;

    // An index outside the materials raises IndexOutOfRangeException before
    // anything changes.
    public void SetMaterial(int index)
    {
        Material chosen = materials[index];
        GUIText element = guiText;
        // The shortcut answers null for a missing element; the caller should
        // hear of it as of any component a script needs and lacks.
        if (element == null)
            throw new ComponentMissingException(string.Format(DisplayComponents.NoGuiText, gameObject.name));
        element.material = chosen;
    }
}
