using NivexEngine;

// Makes a cube at run time and paints it with the material the scene gives.
public class PrimitiveMaker : MonoBehaviour
{
    public Material painted;

    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        cube.transform.rotation = Quaternion.Euler(25f, 35f, 0f);
        cube.transform.localScale = new Vector3(1.6f, 1.6f, 1.6f);
        cube.GetComponent<Renderer>().sharedMaterial = painted;
        Debug.Log("made " + cube.name);
    }
}
