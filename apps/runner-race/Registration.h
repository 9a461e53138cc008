// Registers the component types of every module linked into the game with the content loader.
#pragma once
void RegisterAllComponents();
