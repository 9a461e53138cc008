/*
 * Keeps the frame size in two file-wide integers; a zero or negative dimension leaves its old
 * value standing.
 */
#include "engine/render/Screen.h"

namespace engine {
namespace {
int g_width = 540;
int g_height = 960;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int width, int height) {
    if (width > 0) g_width = width;
    if (height > 0) g_height = height;
}

}  // namespace engine
