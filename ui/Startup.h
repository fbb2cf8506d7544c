// The program's start-up before its window is created: one sequence for the
// game, its benchmarks and its window tests.
#pragma once

// Gives the application object (already constructed, which readied the
// display) its title and icon, and tells Qt the program's version and
// desktop entry.
void SetUpApplication();
