// Frostlin's main line: start-up checks, the title screen, the figure screen
// and the run loop with its keys.
#pragma once

// The program: start-up checks, title screen, figures until the user quits.
void FrostlinMain();

// Returns for any key but C (the customisation menus) and the quit keys.
void TitleScreen();
void OpenFigureScreen();
[[noreturn]] void RunFigures();
void RestartFigure();
void ReturnToTitle();
[[noreturn]] void QuitProgram();
// The driver or the small font could not be registered: the message at the
// cursor, and the program ends as a failure.
[[noreturn]] void InitializationError();
