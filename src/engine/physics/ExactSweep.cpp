// Closed-form sweeps for the primitive shapes. Bullet's conservative advancement costs dozens of
// GJK runs per candidate and rounds box edges by the collision margin; a translation-only sweep
// of two primitives has an exact answer that is a few dozen multiplies away:
//   box vs box        separating axes (3 + 3 faces, 9 edge pairs), each giving an entry time;
//   sphere vs box     a ray from the sphere's centre against the box rounded by the radius;
//   box vs capsule    the capsule's core segment against the box rounded by the capsule's radius:
//                     its end points (rays), the box corners against the segment's cylinder and
//                     the box edges against the segment's line; the earliest of these is the
//                     first contact (each is a real touch, and the first touch is one of them).
#include "engine/physics/internal/ExactSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

btVector3 Axis(int k) {
    btVector3 a(0, 0, 0);
    a[k] = 1;
    return a;
}

// Ray p + w·t (|w| = 1) against a sphere; false when it starts inside or misses within len.
bool RaySphereT(const btVector3& c, float r, const btVector3& p, const btVector3& w, float len, float& t) {
    btVector3 m = p - c;
    float b = m.dot(w), cc = m.length2() - r * r;
    if (cc <= 0.f || b >= 0.f) return false;
    float disc = b * b - cc;
    if (disc < 0.f) return false;
    float tt = -b - std::sqrt(disc);
    if (tt < 0.f || tt > len) return false;
    t = tt;
    return true;
}

// Ray against the infinite cylinder of radius r around the line a + s·u; the hit must fall on
// u in [0, |s|]. False when the ray starts inside the cylinder.
bool RayCylinderT(const btVector3& a, const btVector3& s, float r, const btVector3& p, const btVector3& w, float len,
                  float& t) {
    float sl2 = s.length2();
    if (sl2 < 1e-12f) return false;
    btVector3 sh = s / std::sqrt(sl2);
    btVector3 m = p - a;
    btVector3 mp = m - sh * m.dot(sh);
    btVector3 wp = w - sh * w.dot(sh);
    float A = wp.length2(), B = mp.dot(wp), C = mp.length2() - r * r;
    if (C <= 0.f || A < 1e-12f || B >= 0.f) return false;
    float disc = B * B - A * C;
    if (disc < 0.f) return false;
    float tt = (-B - std::sqrt(disc)) / A;
    if (tt < 0.f || tt > len) return false;
    float u = (m + w * tt).dot(sh);
    if (u < 0.f || u * u > sl2) return false;
    t = tt;
    return true;
}

btVector3 ClampToBox(const btVector3& h, const btVector3& p) {
    return btVector3(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                     std::clamp(p.z(), -h.z(), h.z()));
}

// A point p moving along w (|w| = 1) against the box of half extents h (at the origin, axis
// aligned) rounded by r. -1: starts within r of the box; 0: no contact within len; 1: contact
// at t, with the box's closest point and the outward normal toward the point.
int RayRoundedBox(const btVector3& h, float r, const btVector3& p, const btVector3& w, float len, float& t,
                  btVector3& boxPoint, btVector3& nOut) {
    if ((p - ClampToBox(h, p)).length2() <= r * r) return -1;
    float tn = -kInf, tf = kInf;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        float H = h[k] + r;
        if (std::abs(w[k]) < 1e-12f) {
            if (p[k] < -H || p[k] > H) return 0;
            continue;
        }
        float inv = 1.f / w[k];
        float t1 = (-H - p[k]) * inv, t2 = (H - p[k]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tn) {
            tn = t1;
            axis = k;
        }
        tf = std::min(tf, t2);
    }
    if (tn > tf || tf < 0.f || tn > len) return 0;
    if (tn >= 0.f && axis >= 0) {
        btVector3 q = p + w * tn;
        bool face = true;
        for (int k = 0; k < 3; ++k)
            if (k != axis && std::abs(q[k]) > h[k]) face = false;
        if (face) {
            t = tn;
            nOut = btVector3(0, 0, 0);
            nOut[axis] = q[axis] > 0.f ? 1.f : -1.f;
            boxPoint = q - nOut * r;
            return 1;
        }
    }
    // Edge or corner region: the rounded edges (cylinders) and corners (spheres). Entering the
    // grown box beside an edge, only that edge and its corners can be hit first; beside a
    // corner, the three edges meeting there; from inside the grown box, any of them.
    float best = kInf;
    int side[3] = {0, 0, 0};  // -1 / +1: beyond the core box on that axis at the entry point
    bool all = tn < 0.f;
    if (!all) {
        btVector3 q = p + w * tn;
        for (int k = 0; k < 3; ++k) side[k] = q[k] > h[k] ? 1 : q[k] < -h[k] ? -1 : 0;
    }
    auto sideOk = [&](int k, float value) { return all || side[k] == 0 || (side[k] > 0) == (value > 0.f); };
    for (int i = 0; i < 8; ++i) {
        btVector3 c((i & 1) ? h.x() : -h.x(), (i & 2) ? h.y() : -h.y(), (i & 4) ? h.z() : -h.z());
        if (!sideOk(0, c.x()) || !sideOk(1, c.y()) || !sideOk(2, c.z())) continue;
        float tt;
        if (RaySphereT(c, r, p, w, len, tt) && tt < best) best = tt;
    }
    for (int k = 0; k < 3; ++k) {
        int u = (k + 1) % 3, v = (k + 2) % 3;
        // An edge along k is a candidate when the entry point is beyond the core on u and v.
        if (!all && (side[u] == 0 || side[v] == 0)) continue;
        for (int i = 0; i < 4; ++i) {
            btVector3 a(0, 0, 0);
            a[k] = -h[k];
            a[u] = (i & 1) ? h[u] : -h[u];
            a[v] = (i & 2) ? h[v] : -h[v];
            if (!sideOk(u, a[u]) || !sideOk(v, a[v])) continue;
            float tt;
            if (RayCylinderT(a, Axis(k) * (2.f * h[k]), r, p, w, len, tt) && tt < best) best = tt;
        }
    }
    if (best > len) return 0;
    t = best;
    btVector3 q = p + w * best;
    boxPoint = ClampToBox(h, q);
    nOut = q - boxPoint;
    float l = nOut.length();
    nOut = l > 1e-12f ? nOut / l : btVector3(0, 1, 0);
    return 1;
}

// The segment p0–p1 (radius r around it) moving along v (|v| = 1) against the box of half
// extents h at the origin. Same results as RayRoundedBox; the point is on the box.
int SegmentVsBox(const btVector3& h, float r, const btVector3& p0, const btVector3& p1, const btVector3& v, float len,
                 float& t, btVector3& boxPoint, btVector3& nOut) {
    btVector3 s = p1 - p0;
    float sl2 = s.length2();
    float best = kInf;
    int res = RayRoundedBox(h, r, p0, v, len, best, boxPoint, nOut);
    if (res < 0) return -1;
    if (res == 0) best = kInf;
    if (sl2 < 1e-12f) {
        if (res == 0) return 0;
        t = best;
        return 1;
    }
    {
        float tt;
        btVector3 bp, nn;
        int r1 = RayRoundedBox(h, r, p1, v, len, tt, bp, nn);
        if (r1 < 0) return -1;
        if (r1 > 0 && tt < best) {
            best = tt;
            boxPoint = bp;
            nOut = nn;
        }
        // Overlap at the start along the segment's interior.
        float sl = std::sqrt(sl2);
        if (RayRoundedBox(h, r, p0, s / sl, sl, tt, bp, nn) != 0) return -1;
    }
    // Box corners against the segment's interior.
    for (int i = 0; i < 8; ++i) {
        btVector3 c((i & 1) ? h.x() : -h.x(), (i & 2) ? h.y() : -h.y(), (i & 4) ? h.z() : -h.z());
        float tt;
        if (RayCylinderT(p0, s, r, c, -v, std::min(len, best), tt) && tt < best) {
            best = tt;
            boxPoint = c;
            btVector3 m = c - (p0 + v * tt);
            btVector3 axisPoint = p0 + v * tt + s * (m.dot(s) / sl2);
            nOut = (axisPoint - c).normalized();
        }
    }
    // Box edges against the segment's line: the common normal's distance closes linearly.
    for (int k = 0; k < 3; ++k) {
        int u = (k + 1) % 3, w = (k + 2) % 3;
        btVector3 e = Axis(k) * (2.f * h[k]);
        btVector3 mvec = e.cross(s);
        float ml2 = mvec.length2();
        if (ml2 < 1e-10f * e.length2() * sl2) continue;  // parallel: corners and end points cover it
        btVector3 mh = mvec / std::sqrt(ml2);
        float fv = mh.dot(v);
        for (int i = 0; i < 4; ++i) {
            btVector3 e0(0, 0, 0);
            e0[k] = -h[k];
            e0[u] = (i & 1) ? h[u] : -h[u];
            e0[w] = (i & 2) ? h[w] : -h[w];
            float f0 = mh.dot(p0 - e0);
            float tt;
            if (f0 > r && fv < 0.f)
                tt = (r - f0) / fv;
            else if (f0 < -r && fv > 0.f)
                tt = (-r - f0) / fv;
            else
                continue;
            if (tt < 0.f || tt > len || tt >= best) continue;
            btVector3 q0 = p0 + v * tt;
            btVector3 r0 = e0 - q0;
            float a = e.length2(), b = e.dot(s), c = e.dot(r0), f = s.dot(r0);
            float denom = a * sl2 - b * b;
            if (denom <= 1e-12f) continue;
            float lam = (b * f - c * sl2) / denom;
            float mu = (b * lam + f) / sl2;
            if (lam < 0.f || lam > 1.f || mu < 0.f || mu > 1.f) continue;
            best = tt;
            boxPoint = e0 + e * lam;
            nOut = f0 > 0.f ? mh : -mh;
        }
    }
    if (!(best <= len)) return 0;
    t = best;
    return 1;
}

// Support feature of a box (centre c, unit axes x[3], half extents h) in direction m: one, two
// or four points (a corner, an edge, a face in winding order).
int BoxFeature(const btVector3& c, const btVector3 x[3], const btVector3& h, const btVector3& m, btVector3 out[4]) {
    constexpr float kFlat = 1e-3f;
    btVector3 base = c;
    int flat[2];
    int nFlat = 0;
    for (int i = 0; i < 3; ++i) {
        float d = x[i].dot(m);
        if (std::abs(d) < kFlat && nFlat < 2)
            flat[nFlat++] = i;
        else
            base += x[i] * (d > 0.f ? h[i] : -h[i]);
    }
    if (nFlat == 0) {
        out[0] = base;
        return 1;
    }
    btVector3 a = x[flat[0]] * h[flat[0]];
    if (nFlat == 1) {
        out[0] = base - a;
        out[1] = base + a;
        return 2;
    }
    btVector3 b = x[flat[1]] * h[flat[1]];
    out[0] = base + a + b;
    out[1] = base - a + b;
    out[2] = base - a - b;
    out[3] = base + a - b;
    return 4;
}

// Keeps the part of polygon `in` where dot(p, n) <= d.
int ClipPolygon(const btVector3* in, int n, const btVector3& nrm, float d, btVector3* out) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const btVector3& a = in[i];
        const btVector3& b = in[(i + 1) % n];
        float da = a.dot(nrm) - d, db = b.dot(nrm) - d;
        if (da <= 0.f) out[m++] = a;
        if ((da < 0.f && db > 0.f) || (da > 0.f && db < 0.f)) out[m++] = a + (b - a) * (da / (da - db));
    }
    return m;
}

// Middle of the contact region of two touching boxes (B at the origin, axis aligned) whose
// contact normal, on B toward A, is n.
btVector3 BoxBoxContactPoint(const btVector3& ca, const btVector3 ax[3], const btVector3& ha, const btVector3& hb,
                             const btVector3& n) {
    btVector3 fa[4], fb[4];
    const btVector3 bx[3] = {Axis(0), Axis(1), Axis(2)};
    int na = BoxFeature(ca, ax, ha, -n, fa);
    int nb = BoxFeature(btVector3(0, 0, 0), bx, hb, n, fb);
    if (na == 1) return fa[0];
    if (nb == 1) return fb[0];
    if (na == 2 && nb == 2) {
        // Closest points of two segments.
        btVector3 d1 = fa[1] - fa[0], d2 = fb[1] - fb[0], r = fa[0] - fb[0];
        float a = d1.length2(), e = d2.length2(), f = d2.dot(r), c = d1.dot(r), b = d1.dot(d2);
        float denom = a * e - b * b;
        float s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
        float t = (b * s + f) / e;
        if (t < 0.f) {
            t = 0.f;
            s = std::clamp(-c / a, 0.f, 1.f);
        } else if (t > 1.f) {
            t = 1.f;
            s = std::clamp((b - c) / a, 0.f, 1.f);
        }
        return ((fa[0] + d1 * s) + (fb[0] + d2 * t)) * 0.5f;
    }
    // Clip the other feature by the side planes of a face (B's when it has one).
    const btVector3* poly = nb == 4 ? fa : fb;
    int np = nb == 4 ? na : nb;
    const btVector3* faceAxes = nb == 4 ? bx : ax;
    btVector3 faceCentre = nb == 4 ? btVector3(0, 0, 0) : ca;
    const btVector3& fh = nb == 4 ? hb : ha;
    btVector3 bufA[16], bufB[16];
    int m = np;
    for (int i = 0; i < np; ++i) bufA[i] = poly[i];
    btVector3* cur = bufA;
    btVector3* nxt = bufB;
    if (np == 2) {
        // Segment: Liang–Barsky against the face's slabs.
        float t0 = 0.f, t1 = 1.f;
        btVector3 d = poly[1] - poly[0];
        for (int i = 0; i < 3; ++i) {
            float along = std::abs(faceAxes[i].dot(n));
            if (along > 0.5f) continue;  // the face's normal axis
            float p = faceAxes[i].dot(poly[0] - faceCentre), q = faceAxes[i].dot(d);
            if (std::abs(q) < 1e-12f) continue;
            float a = (-fh[i] - p) / q, b = (fh[i] - p) / q;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        if (t0 > t1) t0 = t1 = 0.5f;
        return poly[0] + d * ((t0 + t1) * 0.5f);
    }
    for (int i = 0; i < 3 && m > 0; ++i) {
        if (std::abs(faceAxes[i].dot(n)) > 0.5f) continue;
        float off = faceAxes[i].dot(faceCentre);
        m = ClipPolygon(cur, m, faceAxes[i], off + fh[i], nxt);
        std::swap(cur, nxt);
        m = ClipPolygon(cur, m, -faceAxes[i], -off + fh[i], nxt);
        std::swap(cur, nxt);
    }
    if (m == 0) {
        btVector3 s(0, 0, 0);
        for (int i = 0; i < np; ++i) s += poly[i];
        return s / static_cast<float>(np);
    }
    btVector3 s(0, 0, 0);
    for (int i = 0; i < m; ++i) s += cur[i];
    return s / static_cast<float>(m);
}

// Box A (centre c, axes ax, half ha) moving along d against box B (half hb) at the origin, in
// B's frame. The latest entry over all separating axes is the first contact.
bool BoxVsBox(const btVector3& ha, const btVector3 ax[3], const btVector3& c, const btVector3& hb, const btVector3& d,
              float len, float& t, btVector3& point, btVector3& normal) {
    float tIn = -kInf, tOut = kInf;
    btVector3 bestAxis(0, 0, 0);
    float bestSign = 0;
    auto test = [&](const btVector3& u, bool edgePair) {
        float rA = ha.x() * std::abs(u.dot(ax[0])) + ha.y() * std::abs(u.dot(ax[1])) + ha.z() * std::abs(u.dot(ax[2]));
        float rB = hb.x() * std::abs(u.x()) + hb.y() * std::abs(u.y()) + hb.z() * std::abs(u.z());
        float R = rA + rB, s = u.dot(c), w = u.dot(d);
        float enter, exit;
        float sign = 0;
        if (s > R) {
            if (w >= 0.f) return false;
            enter = (R - s) / w;
            exit = (-R - s) / w;
            sign = 1;
        } else if (s < -R) {
            if (w <= 0.f) return false;
            enter = (-R - s) / w;
            exit = (R - s) / w;
            sign = -1;
        } else {
            enter = -kInf;
            exit = w > 0.f ? (R - s) / w : w < 0.f ? (-R - s) / w : kInf;
        }
        // An edge pair must enter clearly later to be the contact normal: a face is steadier.
        if (sign != 0 && enter > tIn + (edgePair ? 1e-5f : 0.f)) {
            tIn = enter;
            bestAxis = u;
            bestSign = sign;
        }
        tOut = std::min(tOut, exit);
        return tIn <= tOut && tIn <= len;
    };
    for (int k = 0; k < 3; ++k)
        if (!test(Axis(k), false)) return false;
    for (int j = 0; j < 3; ++j)
        if (!test(ax[j], false)) return false;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            btVector3 u = Axis(k).cross(ax[j]);
            float l2 = u.length2();
            if (l2 < 1e-6f) continue;
            if (!test(u / std::sqrt(l2), true)) return false;
        }
    if (bestSign == 0 || tIn <= 0.f) return false;  // overlapping or touching at the start
    t = tIn;
    normal = bestAxis * bestSign;
    point = BoxBoxContactPoint(c + d * t, ax, ha, hb, normal);
    return true;
}

struct Primitive {
    enum Kind { Box, Sphere, Capsule } kind;
    btVector3 half{0, 0, 0};  // box
    float radius = 0;         // sphere, capsule
    float halfHeight = 0;     // capsule core
    int axis = 1;
};

bool AsPrimitive(const btCollisionShape* s, Primitive& p) {
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            p.kind = Primitive::Box;
            p.half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            return true;
        case SPHERE_SHAPE_PROXYTYPE:
            p.kind = Primitive::Sphere;
            p.radius = static_cast<const btSphereShape*>(s)->getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            p.kind = Primitive::Capsule;
            p.radius = c->getRadius();
            p.halfHeight = c->getHalfHeight();
            p.axis = c->getUpAxis();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

ExactSweepResult ExactSweep(const btVector3& halfExtents, float radius, const btTransform& from, const btVector3& dir,
                            float len, const btCollisionShape* target, const btTransform& xf, SweepContact& out) {
    Primitive p;
    if (!AsPrimitive(target, p)) return ExactSweepResult::NotHandled;
    float t = 0;
    {
        // Bounding spheres first: most candidates of a long sweep's bounds pass beside it.
        float rc = radius > 0.f ? radius : halfExtents.length();
        float rt = p.kind == Primitive::Box ? p.half.length() : p.radius + p.halfHeight;
        float R = rc + rt;
        btVector3 m = from.getOrigin() - xf.getOrigin();
        float b = m.dot(dir), cc = m.length2() - R * R;
        if (cc > 0.f && (b >= 0.f || b * b < cc || -b - std::sqrt(b * b - cc) > len)) return ExactSweepResult::Miss;
    }
    btVector3 point, normal;
    if (radius > 0.f) {
        // A sphere: its centre as a ray against the target grown by the radius.
        btVector3 c = xf.invXform(from.getOrigin());
        btVector3 w = xf.getBasis().transpose() * dir;
        int res = 0;
        if (p.kind == Primitive::Box) {
            btVector3 bp, n;
            res = RayRoundedBox(p.half, radius, c, w, len, t, bp, n);
            point = bp;
            normal = n;
        } else {
            btVector3 a(0, 0, 0), s(0, 0, 0);
            if (p.kind == Primitive::Capsule) {
                a[p.axis] = -p.halfHeight;
                s[p.axis] = 2.f * p.halfHeight;
            }
            float R = radius + p.radius;
            btVector3 q;
            float sl2 = s.length2();
            auto closestOnCore = [&](const btVector3& x) {
                float u = sl2 > 0.f ? std::clamp((x - a).dot(s) / sl2, 0.f, 1.f) : 0.f;
                return a + s * u;
            };
            if ((c - closestOnCore(c)).length2() <= R * R) return ExactSweepResult::Miss;
            float best = kInf, tt;
            if (RaySphereT(a, R, c, w, len, tt)) best = tt;
            if (sl2 > 0.f) {
                if (RaySphereT(a + s, R, c, w, len, tt) && tt < best) best = tt;
                if (RayCylinderT(a, s, R, c, w, len, tt) && tt < best) best = tt;
            }
            if (best <= len) {
                res = 1;
                t = best;
                q = c + w * t;
                btVector3 core = closestOnCore(q);
                normal = (q - core).normalized();
                point = core + normal * p.radius;
            }
        }
        if (res <= 0) return ExactSweepResult::Miss;
        out.distance = t;
        out.point = xf * point;
        out.normal = xf.getBasis() * normal;
        return ExactSweepResult::Hit;
    }
    const btMatrix3x3& ra = from.getBasis();
    if (p.kind == Primitive::Box) {
        // In the target's frame.
        btMatrix3x3 rel = xf.getBasis().transpose() * ra;
        btVector3 ax[3] = {rel.getColumn(0), rel.getColumn(1), rel.getColumn(2)};
        btVector3 c = xf.invXform(from.getOrigin());
        btVector3 d = xf.getBasis().transpose() * dir;
        if (!BoxVsBox(halfExtents, ax, c, p.half, d, len, t, point, normal)) return ExactSweepResult::Miss;
        out.distance = t;
        out.point = xf * point;
        out.normal = xf.getBasis() * normal;
        return ExactSweepResult::Hit;
    }
    // Sphere or capsule target, in the box's frame, moving against the box.
    btTransform inv = from.inverse();
    btVector3 p0(0, 0, 0), p1(0, 0, 0);
    if (p.kind == Primitive::Capsule) {
        p0[p.axis] = -p.halfHeight;
        p1[p.axis] = p.halfHeight;
    }
    p0 = inv * (xf * p0);
    p1 = inv * (xf * p1);
    btVector3 v = -(ra.transpose() * dir);
    btVector3 bp, nOut;
    if (SegmentVsBox(halfExtents, p.radius, p0, p1, v, len, t, bp, nOut) <= 0) return ExactSweepResult::Miss;
    out.distance = t;
    out.point = from * bp + dir * t;
    out.normal = -(ra * nOut);
    return ExactSweepResult::Hit;
}

}  // namespace engine::physics_detail
