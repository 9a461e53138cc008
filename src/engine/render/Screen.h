// Size of the frame being drawn (the window's drawable or the offscreen target), in pixels.
// Headless runs keep the launch size so layout code still sees a sensible screen.
#pragma once

namespace engine {

class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

}  // namespace engine
