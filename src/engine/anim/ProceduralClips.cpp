// The humanoid's clips. Angles are degrees; a negative x swings a hanging limb forward (+z)
// and a positive x on a lower limb bends the knee backward (see the Euler convention in Math.h).
#include <cmath>

#include "engine/anim/ProceduralClip.h"

namespace engine {
namespace {

constexpr float kTau = 2.f * math::kPi;

// Adapts a plain function to the clip interface. The clip holds only its length and function, and
// Sample is const, so playback time stays with the caller and one clip can serve several
// characters. The pose functions below treat t as the fraction of the clip played: kTau * t is one
// full cycle between 0 and 1.
class FunctionClip : public ProceduralClip {
public:
    using Fn = std::function<void(float, const ClipParameters&, Pose&)>;
    FunctionClip(float length, Fn fn) : length_(length), fn_(std::move(fn)) {}
    float length() const override { return length_; }
    void Sample(float t, const ClipParameters& params, Pose& out) const override {
        // Clears the pose before the function runs, because each function writes just the bones it
        // moves. Without this, a bone set by an earlier clip would keep its old angle.
        out.Reset();
        fn_(t, params, out);
    }

private:
    float length_;
    Fn fn_;
};

// Eases from 0 to 1 with zero slope at both ends. The clamp lets callers pass values outside the
// range: 0.25 gives 0.0625 * 2.5 = 0.156, while 1.7 gives 1.
float Smooth(float t) {
    t = math::Clamp01(t);
    return t * t * (3.f - 2.f * t);
}

// Each moving term is a multiple of b, which is 0 at t = 0 and t = 1, so the loop closes without a
// jump. The head turns against the spine to stay nearly level. Arm z angles are negative on the
// left and positive on the right to hold both arms away from the body.
void IdlePose(float t, Pose& p) {
    float b = std::sin(kTau * t);
    p.Set(HumanBone::Spine, 2.f * b);
    p.Set(HumanBone::Head, -1.5f * b);
    p.Set(HumanBone::UpperArmL, 0.f, 0.f, -6.f - 2.f * b);
    p.Set(HumanBone::UpperArmR, 0.f, 0.f, 6.f + 2.f * b);
    p.Set(HumanBone::LowerArmL, -10.f);
    p.Set(HumanBone::LowerArmR, -10.f);
    p.hipsOffset.y = 0.01f * b;
}

// Opposite limbs share one sine with flipped signs, so each arm swings against the leg on its own
// side. With stride 1 at t = 0.25, s is 1: the left thigh is at -42 (forward), the right at 42,
// the left arm at 37.8 (back) and the right at -37.8.
void RunPose(float t, float stride, Pose& p) {
    float ph = kTau * t;
    float s = std::sin(ph);
    float a = 42.f * stride;
    // Twice the stride frequency, so the torso nods once per step rather than once per two steps.
    p.Set(HumanBone::Spine, 10.f + 2.f * std::sin(2.f * ph));
    p.Set(HumanBone::Chest, 0.f, 8.f * s, 0.f);
    p.Set(HumanBone::Head, -8.f);
    p.Set(HumanBone::UpperLegL, -a * s);
    p.Set(HumanBone::UpperLegR, a * s);
    // The knee folds most while the leg swings through (moving forward).
    p.Set(HumanBone::LowerLegL, 15.f + 70.f * stride * Smooth(0.5f + 0.5f * std::cos(ph)));
    // The minus sign puts the right knee half a cycle after the left. At t = 0 with stride 1 the
    // left knee is at 15 + 70 = 85 degrees and the right at 15; at t = 0.5 they have swapped.
    p.Set(HumanBone::LowerLegR, 15.f + 70.f * stride * Smooth(0.5f - 0.5f * std::cos(ph)));
    p.Set(HumanBone::FootL, -10.f * s);
    p.Set(HumanBone::FootR, 10.f * s);
    p.Set(HumanBone::UpperArmL, a * 0.9f * s, 0.f, -8.f);
    p.Set(HumanBone::UpperArmR, -a * 0.9f * s, 0.f, 8.f);
    p.Set(HumanBone::LowerArmL, -75.f);
    p.Set(HumanBone::LowerArmR, -75.f);
    // The absolute cosine lifts the hips twice per cycle, as the legs pass each other, and drops
    // them when the legs are furthest apart. With stride 1 the height runs between 0.01 and -0.04.
    p.hipsOffset.y = 0.05f * stride * std::fabs(std::cos(ph)) - 0.04f;
}

void TuckPose(Pose& p) {
    p.Set(HumanBone::Spine, 25.f);
    p.Set(HumanBone::UpperLegL, -95.f);
    p.Set(HumanBone::UpperLegR, -95.f);
    p.Set(HumanBone::LowerLegL, 120.f);
    p.Set(HumanBone::LowerLegR, 120.f);
    p.Set(HumanBone::UpperArmL, -60.f, 0.f, -15.f);
    p.Set(HumanBone::UpperArmR, -60.f, 0.f, 15.f);
    p.Set(HumanBone::LowerArmL, -60.f);
    p.Set(HumanBone::LowerArmR, -60.f);
}

// Both arms add the same 15 * w, so they tip to one side together instead of mirroring each other.
// The thighs move in opposition: at w = 1 they are at -10 and -30, at w = -1 at -50 and 10.
void FallPose(float t, Pose& p) {
    float w = std::sin(kTau * t);
    p.Set(HumanBone::Spine, -8.f);
    p.Set(HumanBone::UpperArmL, 0.f, 0.f, -150.f + 15.f * w);
    p.Set(HumanBone::UpperArmR, 0.f, 0.f, 150.f + 15.f * w);
    p.Set(HumanBone::LowerArmL, -20.f);
    p.Set(HumanBone::LowerArmR, -20.f);
    p.Set(HumanBone::UpperLegL, -30.f + 20.f * w);
    p.Set(HumanBone::UpperLegR, -10.f - 20.f * w);
    p.Set(HumanBone::LowerLegL, 50.f);
    p.Set(HumanBone::LowerLegR, 30.f);
}

void RocketPose(Pose& p) {  // hanging under the rocket: arms up holding it, legs together
    p.Set(HumanBone::UpperArmL, -170.f, 0.f, -10.f);
    p.Set(HumanBone::UpperArmR, -170.f, 0.f, 10.f);
    p.Set(HumanBone::Spine, -5.f);
    p.Set(HumanBone::UpperLegL, -10.f);
    p.Set(HumanBone::UpperLegR, 5.f);
    p.Set(HumanBone::LowerLegL, 20.f);
    p.Set(HumanBone::LowerLegR, 10.f);
}

void StarPose(Pose& p) {  // spring jumper: spread out
    p.Set(HumanBone::UpperArmL, 0.f, 0.f, -135.f);
    p.Set(HumanBone::UpperArmR, 0.f, 0.f, 135.f);
    p.Set(HumanBone::UpperLegL, 0.f, 0.f, -25.f);
    p.Set(HumanBone::UpperLegR, 0.f, 0.f, 25.f);
    p.Set(HumanBone::Spine, -12.f);
}

// Holds the tuck while the hips turn once, with direction 1 for forward and -1 for backward.
// Smooth makes the turn start and end slowly, and 360 degrees is the same orientation as 0, so the
// ends meet. At t = 0.5 the body is at 180 degrees and 0.6 up.
void FlipPose(float t, float direction, Pose& p) {
    TuckPose(p);
    float spin = Smooth(t) * 360.f * direction;
    p.Set(HumanBone::Hips, spin);
    p.hipsOffset.y = 0.6f * std::sin(math::kPi * t);
}

void KickPose(float t, float side, Pose& p) {
    // side 0: left leg, 1: right leg; the kick rises, holds and returns.
    float k = std::sin(math::kPi * math::Clamp01(t));
    // Both kicks are built in full and then blended, so a side between 0 and 1 gives a mix of the
    // two legs instead of a sudden switch.
    Pose left, right;
    auto kick = [&](Pose& q, HumanBone upper, HumanBone lower, HumanBone armOpp, float sideSign) {
        q.Set(HumanBone::Spine, -15.f * k, 0.f, 10.f * k * sideSign);
        q.Set(upper, -85.f * k, 0.f, 25.f * k * sideSign);
        // The knee starts with a 10 degree bend and is straight at the top of the kick, where k is
        // 1.
        q.Set(lower, 10.f * (1.f - k));
        q.Set(armOpp, -40.f * k, 0.f, 40.f * k * sideSign);
    };
    kick(left, HumanBone::UpperLegL, HumanBone::LowerLegL, HumanBone::UpperArmR, -1.f);
    kick(right, HumanBone::UpperLegR, HumanBone::LowerLegR, HumanBone::UpperArmL, 1.f);
    p = left;
    p.BlendTowards(right, math::Clamp01(side));
}

// The body sways once per clip while the arms and legs beat twice. The spine leans against the
// hips' tilt, which keeps the upper body closer to upright.
void DancePose(float t, Pose& p) {
    float w = std::sin(kTau * t * 2.f);
    float sway = std::sin(kTau * t);
    p.Set(HumanBone::Hips, 0.f, 20.f * sway, 6.f * sway);
    p.Set(HumanBone::Spine, 0.f, 0.f, -8.f * sway);
    p.Set(HumanBone::UpperArmL, 0.f, 0.f, -150.f + 25.f * w);
    p.Set(HumanBone::UpperArmR, 0.f, 0.f, 150.f + 25.f * w);
    p.Set(HumanBone::LowerArmL, -30.f * (1.f + w));
    p.Set(HumanBone::LowerArmR, -30.f * (1.f - w));
    p.Set(HumanBone::UpperLegL, -20.f * std::max(0.f, w));
    // The min and max pairs lift one leg at a time: the left while w is positive, the right while
    // it is negative. At w = -0.5 the right thigh is at -10 and its knee at 20, while the left leg
    // hangs straight.
    p.Set(HumanBone::UpperLegR, 20.f * std::min(0.f, w));
    p.Set(HumanBone::LowerLegL, 40.f * std::max(0.f, w));
    p.Set(HumanBone::LowerLegR, -40.f * std::min(0.f, w));
    p.hipsOffset.y = 0.04f * std::fabs(w);
}

// An index other than 1 or 2 gets the car pose, so 0 and unknown vehicles are seated.
void DrivePose(float t, int vehicle, Pose& p) {
    float bob = 2.f * std::sin(kTau * t);
    switch (vehicle) {
        case 1:  // bike: lean forward, hands low on the bars
            p.Set(HumanBone::Spine, 35.f + bob);
            p.Set(HumanBone::UpperLegL, -70.f, 0.f, -10.f);
            p.Set(HumanBone::UpperLegR, -70.f, 0.f, 10.f);
            p.Set(HumanBone::LowerLegL, 90.f);
            p.Set(HumanBone::LowerLegR, 90.f);
            p.Set(HumanBone::UpperArmL, -70.f, 0.f, -20.f);
            p.Set(HumanBone::UpperArmR, -70.f, 0.f, 20.f);
            p.Set(HumanBone::LowerArmL, -20.f);
            p.Set(HumanBone::LowerArmR, -20.f);
            break;
        case 2:  // board: standing crouch, sideways
            p.Set(HumanBone::Hips, 0.f, 70.f, 0.f);
            // Cancels the 70 degree turn of the hips so that the rider still faces the way of
            // travel.
            p.Set(HumanBone::Head, 0.f, -70.f, 0.f);
            p.Set(HumanBone::UpperLegL, -35.f, 0.f, -12.f);
            p.Set(HumanBone::UpperLegR, -35.f, 0.f, 12.f);
            p.Set(HumanBone::LowerLegL, 60.f);
            p.Set(HumanBone::LowerLegR, 60.f);
            p.Set(HumanBone::UpperArmL, 0.f, 0.f, -60.f + bob);
            p.Set(HumanBone::UpperArmR, 0.f, 0.f, 60.f - bob);
            p.hipsOffset.y = -0.12f;
            break;
        default:  // car: seated, hands on the wheel
            p.Set(HumanBone::Spine, -5.f + bob * 0.5f);
            p.Set(HumanBone::UpperLegL, -85.f);
            p.Set(HumanBone::UpperLegR, -85.f);
            p.Set(HumanBone::LowerLegL, 80.f);
            p.Set(HumanBone::LowerLegR, 80.f);
            // Adding bob on one arm and subtracting it on the other makes the hands move against
            // each other, like small corrections of the wheel.
            p.Set(HumanBone::UpperArmL, -55.f + bob, 0.f, -10.f);
            p.Set(HumanBone::UpperArmR, -55.f - bob, 0.f, 10.f);
            p.Set(HumanBone::LowerArmL, -40.f);
            p.Set(HumanBone::LowerArmR, -40.f);
            p.hipsOffset.y = -0.35f;
            break;
    }
}

void CrashPose(float t, Pose& p) {
    float k = Smooth(t * 2.f);
    // Must come before the lines below, which replace the spine angle that FallPose sets and add
    // the hips. As k is Smooth(2t), the body has tipped back by 70 degrees at t = 0.5 and stays
    // there, while the hips rise and are down again at t = 1.
    FallPose(t, p);
    p.Set(HumanBone::Hips, -70.f * k);
    p.Set(HumanBone::Spine, -20.f * k);
    p.hipsOffset.y = 0.4f * std::sin(math::kPi * math::Clamp01(t));
}

}  // namespace

ClipLibrary& ClipLibrary::Get() {
    // Built with all its clips on the first call and kept until the program ends.
    static ClipLibrary lib;
    return lib;
}

// Gives null for an unknown name. The library keeps ownership, so callers must not delete the
// result.
const ProceduralClip* ClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

// A name already in use gets the new clip and the old one is destroyed, which ends the life of
// pointers Find gave out for it.
void ClipLibrary::Add(std::string name, std::unique_ptr<ProceduralClip> clip) {
    clips_[std::move(name)] = std::move(clip);
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : clips_) out.push_back(k);
    return out;
}

ClipLibrary::ClipLibrary() {
    auto add = [this](const char* name, float length, FunctionClip::Fn fn) {
        Add(name, std::make_unique<FunctionClip>(length, std::move(fn)));
    };
    // Writes nothing, so the result is the pose as Reset leaves it.
    add("Empty", 1.f, [](float, const ClipParameters&, Pose&) {});
    add("Idle", 2.f, [](float t, const ClipParameters&, Pose& p) { IdlePose(t, p); });
    // Stride grows with "speedRun" (the animator speed the runner writes, about 0.5..1.5).
    add("Run", 0.66f, [](float t, const ClipParameters& prm, Pose& p) {
        // speedRun 1 gives stride 1, 0.5 gives 0.775 and 1.5 gives 1.225. The clamp matters only
        // for speeds outside the usual range, such as 3, which would give 1.9 and is held at 1.5.
        RunPose(t, math::Clamp(0.55f + 0.45f * prm.Float("speedRun"), 0.4f, 1.5f), p);
    });
    add("StartRun", 0.4f, [](float t, const ClipParameters& prm, Pose& p) {
        Pose idle, run;
        IdlePose(0.f, idle);
        // Covers just the first half of the run cycle, one step, while the blend moves from the
        // idle pose to the run.
        RunPose(t * 0.5f, 0.8f, run);
        idle.BlendTowards(run, Smooth(t));
        // Has to follow the blend, since it replaces the blended spine. The lean goes from 10 to
        // 30 degrees and back to 10, which is also RunPose's spine angle at the half cycle where
        // this clip ends.
        idle[HumanBone::Spine] = math::Euler(Vec3(10.f + 20.f * std::sin(math::kPi * t), 0.f, 0.f));
        p = idle;
    });
    // Air: "jumpAnimationBlend" -1 rocket, -0.5 plain jump, 0 front flip, 0.5 back flip, 1 spring;
    // "airAnimationBlend" moves from that jump pose (0) to the falling pose (1).
    add("Air", 1.f, [](float t, const ClipParameters& prm, Pose& p) {
        float j = math::Clamp(prm.Float("jumpAnimationBlend"), -1.f, 1.f);
        float a = math::Clamp01(prm.Float("airAnimationBlend"));
        Pose lo, hi;
        float w;
        // Each branch covers half a unit of j and rescales it to a weight from 0 to 1: j = -0.75
        // gives w = 0.5, halfway between rocket and tuck. Neighbouring branches share the pose at
        // their border, so the result does not jump when j crosses it. Keep that when adding a
        // pose.
        if (j < -0.5f) {
            RocketPose(lo);
            TuckPose(hi);
            w = (j + 1.f) / 0.5f;
        } else if (j < 0.f) {
            TuckPose(lo);
            FlipPose(t, 1.f, hi);
            w = (j + 0.5f) / 0.5f;
        } else if (j < 0.5f) {
            FlipPose(t, 1.f, lo);
            FlipPose(t, -1.f, hi);
            w = j / 0.5f;
        } else {
            FlipPose(t, -1.f, lo);
            StarPose(hi);
            w = (j - 0.5f) / 0.5f;
        }
        lo.BlendTowards(hi, w);
        Pose fall;
        FallPose(t, fall);
        // The fall is blended last, over the finished jump pose, so the same fade works for every
        // kind of jump.
        lo.BlendTowards(fall, a);
        p = lo;
    });
    add("Fall", 0.8f, [](float t, const ClipParameters&, Pose& p) { FallPose(t, p); });
    add("Rocket", 1.f, [](float, const ClipParameters&, Pose& p) { RocketPose(p); });
    add("Jumper", 1.f, [](float, const ClipParameters&, Pose& p) { StarPose(p); });
    add("FrontFlip", 0.8f, [](float t, const ClipParameters&, Pose& p) { FlipPose(t, 1.f, p); });
    add("BackFlip", 0.8f, [](float t, const ClipParameters&, Pose& p) { FlipPose(t, -1.f, p); });
    add("KickLeft", 0.5f, [](float t, const ClipParameters&, Pose& p) { KickPose(t, 0.f, p); });
    add("KickRight", 0.5f, [](float t, const ClipParameters&, Pose& p) { KickPose(t, 1.f, p); });
    // Side from "KickSide" (0 left leg, 1 right leg).
    add("Kick", 0.5f, [](float t, const ClipParameters& prm, Pose& p) { KickPose(t, prm.Float("KickSide"), p); });
    add("FinishDance", 2.f, [](float t, const ClipParameters&, Pose& p) { DancePose(t, p); });
    add("Drive", 1.f, [](float t, const ClipParameters& prm, Pose& p) { DrivePose(t, prm.Int("vehicleIndex"), p); });
    add("VehicleCrash", 1.f, [](float t, const ClipParameters&, Pose& p) { CrashPose(t, p); });
}

}  // namespace engine
