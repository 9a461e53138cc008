// Owner of the world bend: writes the global shader vectors the toon shaders bend geometry by.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class ToonCurvedControl : public engine::Component {
    ENGINE_COMPONENT(ToonCurvedControl)
public:
    engine::Ref<engine::Transform> mainCamera;
    // Blend.x drops geometry with its squared distance from the camera, Blend.y moves it
    // sideways; Bias.x is the distance where the bend begins; Offset moves the pivot.
    engine::Vec3 Blend{0.f}, Bias{0.f}, Offset{0.f};

    static int BendId();
    static int BiasId();
    static int OffsetId();

    // "_V_CW_Bend" = (Blend, 0) and "_V_CW_Bias" = (Bias, 0).
    void UpdateNow();
    // All three vectors, as an edit of the settings writes them.
    void WriteAll();

    // Where the toon shaders draw the world point p for a camera at camPos under the bend the
    // global vectors hold now (the shaders' own formula, for culling and placing on the CPU).
    static engine::Vec3 BentPoint(engine::Vec3 p, engine::Vec3 camPos);
    // The bend's global values read once, for a caller that bends many points for one camera.
    struct Bend {
        engine::Vec3 bend{0.f};
        float bias = 0.f;
        engine::Vec3 centre{0.f};  // the camera's position plus the offset
    };
    static Bend CurrentBend(engine::Vec3 camPos);
    static engine::Vec3 BentPoint(engine::Vec3 p, const Bend& bend);

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace game
