/*
 * Parses hex colours, damps a value toward a target and builds, reads and blends rotations. Angles
 * enter and leave in degrees and become radians only around the trigonometry calls. ToEuler undoes
 * Euler by reading matrix entries, and RotateTowards uses Angle to turn a degree budget into a
 * slerp fraction. No state is kept here: the caller of SmoothDamp stores the velocity between
 * calls.
 */
#include "engine/core/Math.h"

namespace engine {

bool Color::FromHex(const char* text, size_t len, Color& out) {
    if (len != 7 && len != 9) return false;
    if (text[0] != '#') return false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Alpha starts at 1 and stays there for the short form: "#FF8000" runs three rounds and gives
    // 1, 128/255, 0, 1. The result is gathered here first, so a bad digit leaves out untouched.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < (len - 1) / 2; ++i) {
        int hi = hex(text[1 + i * 2]), lo = hex(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

namespace math {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    // Polynomial approximation of exp(-x), the decay of a critically damped spring over dt.
    float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    // Limiting the distance caps the speed: from 0 toward 100 with maxSpeed 10 and smoothTime 0.5,
    // the spring aims at 5 for this step.
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step reached or passed the real target from either side; it then lands exactly
    // there instead of oscillating.
    if ((original - current > 0.f) == (out > original)) {
        out = original;
        velocity = (out - original) / dt;
    }
    return out;
}

Quat AngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis)); }

Quat Euler(Vec3 d) { return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward); }

Vec3 ToEuler(Quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; for R = Ry Rx Rz: R(1,2) = -sin x, R(0,2) = sy cx, R(2,2) = cy cx, R(1,0) = cx sz, R(1,1) = cx cz.
    float sx = Clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near x = ±90 degrees, y and z turn about the same axis and cannot be told apart, so z is
        // fixed at 0 and y takes the whole turn.
        z = 0.f;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.f);
        if (deg < 0.f) deg += 360.f;
        // Adding 360 to a tiny negative angle can round to 360 itself, which lies outside the
        // promised range.
        if (deg >= 360.f - 1e-4f) deg = 0.f;
        return deg;
    };
    return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = Normalized(forward);
    if (glm::length(f) < 0.5f) return Quat(1, 0, 0, 0);
    Vec3 r = glm::cross(up, f);
    // Looking along up leaves no sideways direction, so another axis stands in: forward (0,1,0)
    // with the default up gives right (-1,0,0) and up (0,0,1).
    if (glm::length(r) < 1e-5f) r = glm::cross(Vec3(0, 0, 1) == f ? Vec3(1, 0, 0) : Vec3(0, 0, 1), f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in world
    return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(Quat a, Quat b, float t) { return glm::slerp(a, b, Clamp01(t)); }

float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, hence the absolute value. The dot is the cosine of half the
    // angle: 0.7071 means 90 degrees.
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.f * std::acos(std::min(d, 1.f)) * kRad2Deg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle < 1e-4f) return to;
    // With 90 degrees left and a budget of 30, t is 1/3; the cap at 1 prevents overshoot.
    return glm::slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Quat FromToRotation(Vec3 from, Vec3 to) { return glm::rotation(Normalized(from), Normalized(to)); }

}  // namespace math
}  // namespace engine
