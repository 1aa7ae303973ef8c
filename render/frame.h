// The game's side of the 3D render engine: its start-up.
#pragma once

class RenderCamera;

// Opens kestrin.err for the engine, loads the world palette named by the
// mission and starts the engine's systems from the engine .ini.
void RegisterSystems();
// The game's world camera, made and registered by RegisterSystems.
extern RenderCamera* MainCamera;
// Set once the engine's render system is up.
extern bool RenderEngineRunning;
// The engine .ini and world palette of this mission, as RegisterSystems made them.
const char* EngineConfigPath();
const char* WorldPalettePath();
