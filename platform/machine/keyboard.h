// The keyboard: BIOS key words in the machine's ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// True when a key is waiting. A load of two indices, never a system call.
bool KeyWaiting();
// Waits for a key without spinning. An extended key reads as 0, then its scan code.
uint8_t ReadKey();
// Reads one key word (scan code high, ASCII low) as the BIOS gives it.
uint16_t ReadKeyWord();

// For front ends and tests: puts a key word at the end of the ring. A full
// ring drops the key, as the BIOS does (with a beep).
bool PushKey(uint16_t keyWord);
// Puts several key words at once: the program sees all of them or none, as
// keys typed ahead in one burst. Those that do not fit are dropped, with a
// beep. Returns how many went in.
std::size_t PushKeys(std::span<const uint16_t> keyWords);
// Types a text: every character becomes its key word.
void TypeText(const char* text);
// For tests and tools that type into a running program: waits, without
// spinning, until a program on the machine sleeps in ReadKey with every key
// so far read. False when timeoutMs passed first.
bool WaitUntilReadingKeys(int timeoutMs);

// Empties the ring and any half-read extended key of this process.
void ClearKeyboard();
