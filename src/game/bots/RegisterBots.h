// Registers the bots' component types with the content registry (called once at start-up).
#pragma once

namespace game {

void RegisterBotComponents();

}  // namespace game
