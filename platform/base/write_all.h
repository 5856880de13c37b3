// Writing a whole buffer to a descriptor: the terminal's frames and its
// give-back, the questions to the terminal, the printer's bytes.
#pragma once

#include <cstddef>

// Writes every byte, going on after a signal's interruption and after a
// partial write; false when the descriptor took no more. A descriptor that
// would block (opened non-blocking) is waited for up to patienceMs for each
// further byte, and with no patience that is a failure at once. goOn, when
// given, is asked before every write and ends the writing when it says no.
// Safe in a signal handler: it allocates nothing and calls only write and poll.
bool WriteAll(int fd, const char* bytes, std::size_t count, int patienceMs = 0,
              bool (*goOn)() = nullptr);
