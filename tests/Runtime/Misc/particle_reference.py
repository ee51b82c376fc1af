#!/usr/bin/env python3
"""Writes particle_reference.csv: the first 8 particles born from fixed
emitters, worked out from the emission rules alone with single-precision
rounding after every operation (through struct), for
ParticleDeterminismTests.cpp to hold the engine against.

Run only to regenerate the file, after a deliberate change of the rules:
    python3 tests/Runtime/Misc/particle_reference.py > tests/Runtime/Misc/particle_reference.csv

The emitters (mirrored in the test): world space, not turned, born in their
first emission (so the previous and the current emitter position are the
same), from the shapes' generators freshly seeded (3 for the ellipsoid
shape, 4 for the mesh shape). Each case is worked out for a frame delta of
0 (emitted directly, without a time manager) and of 0.02 (the start-up
frame delta a level load runs its emitters with; names ending in " at load").
"""
import math
import struct


def f(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


TWO_PI = f(6.2831855)
ONE_THIRD = f(0.33333334)
FRACTION_SCALE = f(1.1920930e-7)


class Xorshift:
    def __init__(self, seed):
        m = 1812433253
        self.x = seed & 0xFFFFFFFF
        self.y = (m * self.x + 1) & 0xFFFFFFFF
        self.z = (m * self.y + 1) & 0xFFFFFFFF
        self.w = (m * self.z + 1) & 0xFFFFFFFF

    def next(self):
        t = (self.x ^ (self.x << 11)) & 0xFFFFFFFF
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & 0xFFFFFFFF
        return self.w

    def fraction(self):
        return f(float(self.next() & 0x7FFFFF) * FRACTION_SCALE)

    def range_float(self, a, b):
        c = self.fraction()
        return f(f(c * a) + f(f(1.0 - c) * b))

    def range_int(self, lo, hi):
        return lo + self.next() % (hi - lo)

    def on_sphere(self):
        z = self.range_float(-1.0, 1.0)
        angle = self.range_float(0.0, TWO_PI)
        ring = f(math.sqrt(max(0.0, f(1.0 - f(z * z)))))
        return (f(ring * f(math.cos(angle))), f(ring * f(math.sin(angle))), z)

    def in_sphere(self):
        p = self.on_sphere()
        r = f(math.pow(self.fraction(), ONE_THIRD))
        return tuple(f(c * r) for c in p)


def add(a, b):
    return tuple(f(x + y) for x, y in zip(a, b))


def scale(a, s):
    return tuple(f(x * s) for x in a)


def dot(a, b):
    return f(f(f(a[0] * b[0]) + f(a[1] * b[1])) + f(a[2] * b[2]))


def normalize_safe(v):
    sq = dot(v, v)
    if sq == 0:
        return (0.0, 0.0, 0.0)
    return scale(v, f(1.0 / f(math.sqrt(sq))))


def radians(degrees):
    return f(f(degrees / 360.0) * TWO_PI)


def clamp_energy(e):
    return min(max(e, 0.0), f(1e20))


class Emitter:
    def __init__(self, dt, position, **settings):
        self.position = tuple(f(c) for c in position)
        self.s = {k: (tuple(f(c) for c in v) if isinstance(v, tuple) else v) for k, v in settings.items()}
        # Local velocity turned by the identity, plus the world velocity, plus
        # no inherited motion.
        self.velocity = add(self.s["localVelocity"], self.s["worldVelocity"])
        self.dt = f(dt)

    def energy(self, r, p):
        e = clamp_energy(r.range_float(f(self.s["minEnergy"]), f(self.s["maxEnergy"])))
        p["startEnergy"] = e
        p["energy"] = f(f(e + self.dt) + f(0.001))

    def spread(self, r):
        along = r.range_float(0.0, self.dt)
        pos = add(self.position, scale(self.velocity, along))
        frac = r.fraction()
        return add(pos, scale(tuple(f(e - q) for e, q in zip(self.position, self.position)), frac))

    def rotation_and_angular(self, r, p):
        p["rotation"] = r.range_float(0.0, TWO_PI) if self.s["rndRotation"] else 0.0
        rnd = f(self.s["rndAngularVelocity"])
        p["angularVelocity"] = radians(f(r.range_float(-rnd, rnd) + f(self.s["angularVelocity"])))

    def size(self, r, p):
        p["size"] = r.range_float(f(self.s["minSize"]), f(self.s["maxSize"]))

    def rnd_velocity(self, r):
        q = r.in_sphere()
        return tuple(f(c * h) for c, h in zip(q, self.s["rndVelocity"]))


def ellipsoid_particles(dt, count):
    e = Emitter(dt, (1, 2, 3), minEnergy=1.0, maxEnergy=4.0, minSize=0.2, maxSize=0.7, worldVelocity=(0.5, 1, -0.25),
                localVelocity=(0.25, 0, 0.5), rndVelocity=(0.3, 0.6, 0.9), tangentVelocity=(1, 2, 3),
                angularVelocity=45.0, rndAngularVelocity=30.0, rndRotation=True)
    half = (f(1.5), f(0.5), f(2.0))
    min_range = f(0.25)
    r = Xorshift(3)
    out = []
    for _ in range(count):
        p = {}
        e.energy(r, p)
        spread = e.spread(r)
        d = r.on_sphere()
        s = f(math.pow(r.range_float(min_range, 1.0), ONE_THIRD))
        o = tuple(f(f(dc * hc) * s) for dc, hc in zip(d, half))
        p["position"] = add(spread, o)
        p["velocity"] = add(e.velocity, e.rnd_velocity(r))
        e.rotation_and_angular(r, p)
        ta = normalize_safe((o[2], 0.0, f(-o[0])))
        tb = normalize_safe((o[0], 0.0, f(-o[1])))
        tr = normalize_safe(o)
        tv = e.s["tangentVelocity"]
        for direction, speed in ((ta, tv[0]), (tb, tv[1]), (tr, tv[2])):
            p["velocity"] = add(p["velocity"], scale(direction, speed))
        e.size(r, p)
        out.append(p)
    return out


VERTICES = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0.5), (0.5, 0.5, 1)]
NORMALS = [(0, 0, 2), (1, 0, 1), (0, 1, 1), (1, 1, 1), (0, 0.5, 1)]
LIST = [0, 1, 2, 0, 2, 3, 1, 4, 2]
# Triangles 3 and 4 of the strip are degenerate.
STRIP = [0, 1, 2, 2, 3, 4, 1]


def mesh_particles(dt, mode, count):
    e = Emitter(dt, (-1, 0.5, 2), minEnergy=2.0, maxEnergy=3.0, minSize=0.1, maxSize=0.3, worldVelocity=(0, 0.5, 0),
                localVelocity=(0.1, 0, 0), rndVelocity=(0.2, 0.2, 0.2), angularVelocity=10.0,
                rndAngularVelocity=5.0, rndRotation=False)
    vertices = [tuple(f(c) for c in v) for v in VERTICES]
    normals = [tuple(f(c) for c in n) for n in NORMALS]
    min_normal, max_normal = f(0.5), f(1.5)
    r = Xorshift(4)
    systematic = 0
    out = []

    def from_point(p, point, normal):
        p["position"] = add(e.spread(r), point)
        p["velocity"] = add(e.velocity, scale(normal, r.range_float(min_normal, max_normal)))
        p["velocity"] = add(p["velocity"], e.rnd_velocity(r))
        e.rotation_and_angular(r, p)
        e.size(r, p)

    def degenerate(idx, k):
        a, b, c = idx[k - 2], idx[k - 1], idx[k]
        return a == b or b == c or a == c

    for _ in range(count):
        p = {}
        if mode == "systematic":
            e.energy(r, p)
            v = systematic
            from_point(p, vertices[v], normalize_safe(normals[v]))
            systematic = (systematic + 1) % len(vertices)
        elif mode == "vertex":
            v = r.range_int(0, len(vertices))
            e.energy(r, p)
            from_point(p, vertices[v], normalize_safe(normals[v]))
        else:
            e.energy(r, p)
            if mode == "strip":
                m = len(STRIP)
                k = r.range_int(2, m)
                while degenerate(STRIP, k):
                    k = r.range_int(2, m)
                    while degenerate(STRIP, k) and k + 1 < m:
                        k += 1
                tri = (STRIP[k - 2], STRIP[k - 1], STRIP[k])
            else:
                j = r.range_int(0, len(LIST) // 3)
                tri = (LIST[3 * j], LIST[3 * j + 1], LIST[3 * j + 2])
            u = r.fraction()
            v = r.fraction()
            if f(u + v) > 1:
                u = f(1.0 - u)
                v = f(1.0 - v)
            w = f(f(1.0 - u) - v)

            def blend(points):
                return add(add(scale(points[tri[0]], u), scale(points[tri[1]], v)), scale(points[tri[2]], w))

            from_point(p, blend(vertices), normalize_safe(blend(normals)))
        out.append(p)
    return out


def main():
    print("case,index,px,py,pz,vx,vy,vz,size,rotation,angularVelocity,energy,startEnergy")
    cases = []
    for dt, suffix in ((0.0, ""), (0.02, " at load")):
        cases.append(("ellipsoid" + suffix, ellipsoid_particles(dt, 8)))
        for mode in ("systematic", "vertex", "list", "strip"):
            cases.append((mode + suffix, mesh_particles(dt, mode, 8)))
    for name, particles in cases:
        for i, p in enumerate(particles):
            values = list(p["position"]) + list(p["velocity"])
            values += [p["size"], p["rotation"], p["angularVelocity"], p["energy"], p["startEnergy"]]
            print(",".join([name, str(i)] + ["%.9g" % v for v in values]))


if __name__ == "__main__":
    main()
