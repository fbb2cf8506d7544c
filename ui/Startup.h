// The program's start-up before its window is created: one sequence for the
// game, its benchmarks and its window tests.
#pragma once

// How the program meets the screen; before the application object is made.
void SetUpDisplay();

// Gives the application object (already constructed) its title and icon,
// and tells Qt the program's version and desktop entry.
void SetUpApplication();
