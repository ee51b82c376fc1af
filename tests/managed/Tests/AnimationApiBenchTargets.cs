using NivexEngine;

namespace NivexTests
{
    // Loops the animation API benchmark (bench/AnimationApiBench.cpp) runs in
    // managed code beside the same native operations.
    public static class AnimationApiBenchTargets
    {
        public static float SetAndReadTime(AnimationState state, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; i++)
            {
                state.time = i * 0.001f;
                sum += state.time;
            }
            return sum;
        }

        public static int PlayByName(Animation animation, string name, int count)
        {
            int played = 0;
            for (int i = 0; i < count; i++)
            {
                if (animation.Play(name))
                    played++;
            }
            return played;
        }
    }
}
