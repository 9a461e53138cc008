// Shader property identifiers and global shader values. Global vectors are read by every
// shader that declares them; the world bend uses "_V_CW_Bend", "_V_CW_Bias", "_V_CW_Offset".
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class Shader {
public:
    // Stable small integer per property name for the whole run.
    static int PropertyToID(std::string_view name);
    static const std::string& IDToName(int id);

    static void SetGlobalVector(std::string_view name, Vec4 value);
    static void SetGlobalVector(int id, Vec4 value);
    static Vec4 GetGlobalVector(std::string_view name);
    static Vec4 GetGlobalVector(int id);
    static void SetGlobalFloat(std::string_view name, float value);
    static float GetGlobalFloat(std::string_view name);
    static void SetGlobalColor(std::string_view name, Color value);
    static Color GetGlobalColor(std::string_view name);
    // Back to zero for every global (tests, a new run).
    static void ResetGlobals();
};

}  // namespace engine
