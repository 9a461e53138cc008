// Registers the game's component types with the content loader (called once at start-up).
#pragma once

void RegisterGameComponents();
