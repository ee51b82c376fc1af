/*
 * Turns particle records into camera-space quads and puts records in back-to-front order.
 * WriteParticleQuads takes the particles one at a time: it picks a texture rectangle through
 * ParticleUVFrame, then builds four corners in the way the mode asks, with HalfSize capping the
 * size by depth. Camera space looks down negative z, so a more negative z is farther away. Nothing
 * is kept between calls except the sort's key buffer. A caller that wants sorted billboards must
 * run SortParticlesBackToFront first, because the writer keeps the order it is given.
 */
#include "Runtime/Filters/Particles/ParticleQuads.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// Half the diagonal of a square of side 1, which is how far a corner lies from the centre per unit
// of size.
const float kHalfSqrt2 = 0.70710677f;

inline float SizeLimit(const ParticleQuadSettings& s, float z)
{
    // -z is the distance in front of the camera: with sizeLimit 0.5 a particle may be 5 units wide
    // at z = -10 but 1 unit at z = -2.
    return s.orthographic ? s.sizeLimit : -z * s.sizeLimit;
}

inline float HalfSize(const ParticleQuadSettings& s, float size, float z)
{
    return std::min(size, SizeLimit(s, z)) * 0.5f;
}

inline void SetCorner(ParticleQuadVertex& v, float x, float y, float z, ColorRGBA32 color, float u, float t)
{
    v.position = Vector3f(x, y, z);
    v.normal = Vector3f(0, 0, 1);
    v.color = color;
    v.uv = Vector2f(u, t);
}

inline void SetCorner(ParticleQuadVertex& v, const Vector3f& p, ColorRGBA32 color, float u, float t)
{
    SetCorner(v, p.x, p.y, p.z, color, u, t);
}

// The stretch of the two velocity modes: the velocity less the camera's
// share, and how far along it the far end lies.
inline float StretchFactor(const ParticleQuadSettings& s, const Particle& p, Vector3f& velocity)
{
    velocity = p.velocity - s.cameraVelocity * s.cameraVelocityScale;
    const float speedSquared = SqrMagnitude(velocity);
    // The velocity times this factor has the length velocityScale * speed + lengthScale * size. At
    // speed 4, size 0.5 and scales 0 and 2 the factor is 0.25, so the far end lies 1 unit away.
    // Near rest it is 0, which avoids dividing by almost nothing.
    return speedSquared > 0.00001f ? s.velocityScale + s.lengthScale * p.size / std::sqrt(speedSquared) : 0.0f;
}
} // namespace

int ParticleUVFrame(int rectCount, float cycles, float energy, float startEnergy)
{
    if (rectCount <= 0)
        return 0;
    const float frames = float(rectCount) * cycles;
    // NaN and infinity fail this test too, so the cast stays defined; n and k are then both 0 and
    // the result is the last frame.
    const int64_t n = frames > 0 && frames < 2e9f ? int64_t(frames) : 0;
    // The division keeps k just under n, so a full life does not count one frame too many. With 4
    // rectangles and 1 cycle, n is 4 and k is 3.996: life 1 gives 4 - 3 - 1 = 0, life 0.5 gives 2
    // and life 0 gives 3.
    const float k = frames > 0 && frames < 2e9f ? frames / 1.001f : 0.0f;
    float life = energy / (startEnergy != 0 ? startEnergy : 1.0f);
    // Written as a negation so that NaN becomes 0 as well.
    if (!(life > 0))
        life = 0;
    if (life > 1)
        life = 1;
    int64_t frame = n - int64_t(k * life) - 1;
    frame %= rectCount;
    // The remainder keeps the sign of the dividend, so -1 of 4 frames becomes 3.
    if (frame < 0)
        frame += rectCount;
    return int(frame);
}

void WriteParticleQuads(const ParticleQuadSettings& s, const Particle* particles, size_t count,
                        ParticleQuadVertex* out)
{
    const Matrix4x4f& m = s.toCamera;
    // The output moves on by four vertices per particle, so each case has to write all four
    // corners.
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = particles[i];
        // A copy, so that the swap leaves the emitter's record alone.
        ColorRGBA32 color = p.color;
        if (s.swapRedBlue)
            std::swap(color.r, color.b);

        // q0 top left, q1 top right, q2 bottom right, q3 bottom left.
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (s.uvRectCount > 0)
        {
            const Rectf& r = s.uvRects[ParticleUVFrame(s.uvRectCount, s.cycles, p.energy, p.startEnergy)];
            u0 = r.x;
            v0 = r.y;
            u1 = r.x + r.width;
            v1 = r.y + r.height;
        }

        switch (s.mode)
        {
            case 1: // forward stretch
            {
                Vector3f velocity;
                const float k = StretchFactor(s, p, velocity);
                const Vector3f head = m.MultiplyPoint3(p.position);
                const Vector3f front = m.MultiplyPoint3(p.position + velocity * k);
                const float h = HalfSize(s, p.size, front.z);
                float dx = front.x - head.x, dy = front.y - head.y;
                // Seen end-on, the two ends fall on one point of the screen; a made-up horizontal
                // direction keeps the division below defined.
                if (dx * dx + dy * dy < 0.00001f)
                {
                    dx = 1;
                    dy = 0;
                }
                // The offset is the screen direction turned by 90 degrees and scaled to length h:
                // for (3, 4) and h = 0.5 the scale is 0.1 and the offset (-0.4, 0.3).
                const float scale = h / std::sqrt(dx * dx + dy * dy);
                const float ox = -dy * scale, oy = dx * scale;
                SetCorner(out[0], head.x + ox, head.y + oy, head.z, color, u0, v1);
                SetCorner(out[1], front.x + ox, front.y + oy, front.z, color, u1, v1);
                SetCorner(out[2], front.x - ox, front.y - oy, front.z, color, u1, v0);
                SetCorner(out[3], head.x - ox, head.y - oy, head.z, color, u0, v0);
                break;
            }
            case 3: // trail stretch
            {
                Vector3f velocity;
                const float k = StretchFactor(s, p, velocity);
                const Vector3f head = m.MultiplyPoint3(p.position);
                const Vector3f tail = m.MultiplyPoint3(p.position - velocity * k);
                const float h = HalfSize(s, p.size, tail.z);
                // Across the trail as seen along the ray to its head.
                const Vector3f across = Cross(head, head - tail);
                const float lengthSquared = across.x * across.x + across.y * across.y;
                // With no direction across the trail the scale is 0, and the quad collapses onto
                // its centre line.
                const float scale = lengthSquared > 0 ? h / std::sqrt(lengthSquared) : 0.0f;
                const float ox = across.x * scale, oy = across.y * scale;
                SetCorner(out[0], head.x + ox, head.y + oy, head.z, color, u0, v1);
                SetCorner(out[1], tail.x + ox, tail.y + oy, tail.z, color, u1, v1);
                SetCorner(out[2], tail.x - ox, tail.y - oy, tail.z, color, u1, v0);
                SetCorner(out[3], head.x - ox, head.y - oy, head.z, color, u0, v0);
                break;
            }
            case 4: // flat in the simulation space
            case 5: // upright, turned toward the camera
            {
                const Vector3f c = m.MultiplyPoint3(p.position);
                // A tilted quad can reach half a diagonal deeper than its centre, so the cap is
                // taken at that farthest depth.
                const float h = HalfSize(s, p.size, c.z - kHalfSqrt2 * p.size);
                const float cs = p.rotation != 0 ? std::cos(p.rotation) : 1.0f;
                const float sn = p.rotation != 0 ? std::sin(p.rotation) : 0.0f;
                const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
                const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
                for (int q = 0; q < 4; ++q)
                {
                    const float b = corners[q][0], a = corners[q][1];
                    // The corners are turned and placed in the simulation space and transformed
                    // one by one, so the quad keeps its tilt instead of facing the camera.
                    const Vector3f corner =
                        p.position + (s.axisB * (b * cs + a * sn) + s.axisA * (a * cs - b * sn)) * h;
                    SetCorner(out[q], m.MultiplyPoint3(corner), color, uv[q][0], uv[q][1]);
                }
                break;
            }
            default: // billboards, sorted or not
            {
                const Vector3f c = m.MultiplyPoint3(p.position);
                const float h = HalfSize(s, p.size, c.z);
                if (p.rotation == 0)
                {
                    SetCorner(out[0], c.x - h, c.y + h, c.z, color, u0, v1);
                    SetCorner(out[1], c.x + h, c.y + h, c.z, color, u1, v1);
                    SetCorner(out[2], c.x + h, c.y - h, c.z, color, u1, v0);
                    SetCorner(out[3], c.x - h, c.y - h, c.z, color, u0, v0);
                }
                else
                {
                    const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                    // The corner offset (-h, h) turned by the angle gives (-a, b), and the other
                    // corners reuse the same two numbers. At 90 degrees a is -h and b is h, so the
                    // top left corner moves to the top right: a clockwise turn.
                    const float a = h * (cs - sn), b = h * (cs + sn);
                    SetCorner(out[0], c.x - a, c.y + b, c.z, color, u0, v1);
                    SetCorner(out[1], c.x + b, c.y + a, c.z, color, u1, v1);
                    SetCorner(out[2], c.x + a, c.y - b, c.z, color, u1, v0);
                    SetCorner(out[3], c.x - b, c.y - a, c.z, color, u0, v0);
                }
                break;
            }
        }
    }
}

size_t SortParticlesBackToFront(const Matrix4x4f& m, ParticleArray& particles)
{
    // Shared by every renderer, grown only when too small.
    static std::vector<float> keys;
    const size_t count = particles.size();
    if (keys.size() < count)
        keys.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        // Translation is left out because it would shift all keys equally and not change their
        // order.
        keys[i] = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z;
    }
    size_t swaps = 0;
    size_t i = 0;
    while (i + 1 < count)
    {
        // Equal keys and NaN do not swap, so the walk cannot go back and forth over them for ever.
        if (keys[i] > keys[i + 1])
        {
            std::swap(keys[i], keys[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            ++swaps;
            // After a swap the moved record is compared with the one before it. Keys -1, -5, -3
            // become -5, -1, -3 and then -5, -3, -1, which is two swaps.
            i = i == 0 ? 1 : i - 1;
        }
        else
            ++i;
    }
    return swaps;
}
