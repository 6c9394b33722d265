#pragma once
// Hooks the game into the engine: registers every game type, and adds the game's state
// to the run report.
namespace sw {
class RunHooks;
}

void RegisterGameTypes();
// Hooks the game into a run (the shell that app/ picks, or a test's).
void ConfigureGame(sw::RunHooks& run);
// Puts every static of the game back as a fresh process has it (tests).
void ResetGameStatics();
