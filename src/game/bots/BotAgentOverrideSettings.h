// What a steering zone changes in the bots that enter it: each value comes with a flag saying
// whether it overrides the bot's own setting. Values without a counterpart in the bot's scan
// settings are kept for content but steer nothing.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace game {

// Pairs each steering value with a flag, so a zone can replace some of a bot's settings and leave
// the rest alone. Every flag begins false, so a record left at its defaults overrides nothing. The
// struct applies nothing itself: Bind only hands the flags and values to the settings binder, and
// whoever reads the record must test the flag before using the value beside it.
struct BotAgentOverrideSettings {
    bool overrideAgentSize = false;
    // Starts at the same 0.5 box as BotAgentSettings, so raising the flag without giving a size
    // puts a bot back on the default box.
    engine::Vec3 agentSize{0.5f, 0.5f, 0.5f};
    bool overrideAgentOffset = false;
    engine::Vec3 agentOffset{0.f};
    bool overrideVisionDistance = false;
    float visionDistance = 10.f;
    bool overrideAvoidDistance = false;
    float avoidDistance = 0.f;
    bool overrideBotSideScanBorders = false;
    engine::Vec2 botSideScanBorders{0.f};
    bool overrideSideVisionDistance = false;
    float sideVisionDistance = 0.f;
    bool overrideObstacleLayer = false;
    // Corresponds to obstacleAvoidLayer in BotAgentSettings, so the two cannot be matched by name.
    // With the flag raised and no layer set, the override is a mask that selects nothing.
    engine::LayerMask obstacleLayer = engine::LayerMask::Nothing();
    bool overrideBotMinReactionSpeed = false;
    float botMinReactionSpeed = 0.f;
    bool overrideBotMaxReactionSpeed = false;
    float botMaxReactionSpeed = 0.f;
    bool overrideBotReactionSpeedAcceleration = false;
    float botReactionSpeedAcceleration = 0.f;
    bool overrideUseForceForwardDirection = false;
    bool useForceForwardDirection = false;
    bool overrideAdditionalReactionMultiplayer = false;
    float AdditionalReactionMultiplayer = 0.f;

    void Bind(engine::SettingsBinder& b) {
        // Each key is spelled exactly as its field, and flag and value are bound separately:
        // content that gives only a value leaves its flag false.
        b("overrideAgentSize", overrideAgentSize)("agentSize", agentSize)("overrideAgentOffset", overrideAgentOffset)(
            "agentOffset", agentOffset)("overrideVisionDistance", overrideVisionDistance)("visionDistance",
                                                                                          visionDistance);
        b("overrideAvoidDistance", overrideAvoidDistance)("avoidDistance", avoidDistance)(
            "overrideBotSideScanBorders", overrideBotSideScanBorders)("botSideScanBorders", botSideScanBorders)(
            "overrideSideVisionDistance", overrideSideVisionDistance)("sideVisionDistance", sideVisionDistance);
        b("overrideObstacleLayer", overrideObstacleLayer)("obstacleLayer", obstacleLayer)(
            "overrideBotMinReactionSpeed", overrideBotMinReactionSpeed)("botMinReactionSpeed", botMinReactionSpeed)(
            "overrideBotMaxReactionSpeed", overrideBotMaxReactionSpeed)("botMaxReactionSpeed", botMaxReactionSpeed);
        b("overrideBotReactionSpeedAcceleration", overrideBotReactionSpeedAcceleration)(
            "botReactionSpeedAcceleration", botReactionSpeedAcceleration)("overrideUseForceForwardDirection",
                                                                          overrideUseForceForwardDirection)(
            "useForceForwardDirection", useForceForwardDirection)("overrideAdditionalReactionMultiplayer",
                                                                  overrideAdditionalReactionMultiplayer)(
            "AdditionalReactionMultiplayer", AdditionalReactionMultiplayer);
    }
};

}  // namespace game
