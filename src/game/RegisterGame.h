// Registers component types with the content loader (called once at start-up, after the Engine
// exists). The game, the content validator, the benchmarks and the tests share these.
#pragma once

// The game's own types (and the physics types its content is built on).
void RegisterGameComponents();
// Every type the shipped content uses: the engine modules' (physics, rendering, animation, UI,
// cameras) and the game's.
void RegisterAllComponents();
