using NivexEngine;

// Mirrors its renderer's texture to face the way the object moves sideways.
public class TextureFlipper : MonoBehaviour
{
    public float LastDeltaX = 1f;
    public Vector3 LastPosition;

    void Update()
    {
        Vector3 position = transform.position;
        LastDeltaX = position.x - LastPosition.x;
        if (LastDeltaX != 0f && renderer != null)
        {
            Material material = renderer.material;
            Vector2 scale = material.GetTextureScale(ShaderProperties.MainTexture);
            scale.x = LastDeltaX > 0f ? Mathf.Abs(scale.x) : -Mathf.Abs(scale.x);
            material.SetTextureScale(ShaderProperties.MainTexture, scale);
        }
        LastPosition = position;
    }
}
