#pragma once
// Hooks the game into the engine: registers every game type, and adds the game's state
// to the run report.
namespace sw {
class Engine;
}

void RegisterGameTypes();
void ConfigureGame(sw::Engine& engine);
// Puts every static of the game back as a fresh process has it (tests).
void ResetGameStatics();
