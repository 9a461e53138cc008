// The demo scenes built in code: each fills the active scene and returns false (logged) when it
// cannot.
#pragma once

// The renderer's demo: a bent track of boxes, capsule runners with shadows and a trail,
// particles and a red marker box in the middle of the view.
bool BuildDemoScene();
// The same scene at a chosen size (the renderer's benchmark: 2,000 boxes, 30 capsules, 5
// particle systems of 500).
bool BuildRenderBenchScene(int boxes, int capsules, int systems, int particlesEach);
// UI, cameras and the procedural character: humanoids running, dancing, driving and falling as
// a ragdoll, filmed by a virtual camera, with world-space labels and a HUD canvas.
bool BuildDemoUi();
// The publisher SDK: the scene demo as the game, the consent popup over it and a cross-promotion
// strip from a local configuration server (its own on 127.0.0.1 unless the settings name one).
bool BuildDemoSdk();
