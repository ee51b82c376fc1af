using NivexEngine;

// The bar a guard's special ability charges.
public class ChargeBar : MonoBehaviour
{
    public void AddProgress(float amount)
    {
    }

    public void Refill()
    {
    }
}
