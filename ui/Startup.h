// The program's start-up before its window is created: one sequence for the
// game, its benchmarks and its window tests.
#pragma once

// Gives the application object (already constructed, which readied the
// display) the screen's checks, the enlargement the window can have, the
// program's version and desktop entry, its title and its icon.
void SetUpApplication();
