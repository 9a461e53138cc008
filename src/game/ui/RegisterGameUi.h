// Registers the content types of the race's presentation: screens, HUD, positions, camera rig
// and the runners' presentation helpers (called once at start-up, beside RegisterGameComponents).
#pragma once

void RegisterGameUiComponents();
