// The page's turns as a place where the program can be interrupted: the
// page's Ctrl+Break is seen when the program next gives the page a turn (a
// key poll, a wait, the governor's pause), where a process would have got
// its signal.
#pragma once

// Asks for the break; the turn hook runs at the program's next turn.
void RequestBreakAtNextTurn();
// What a break does: the DOS layer's, which ends the running program.
void SetBreakHook(void (*hook)());
