// The keyboard: BIOS key words in the machine's ring.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

// KeyWaiting's own path, inline: the engines poll once per drawing cycle,
// and with the governor off a call into the library would cost as much as
// a good part of the cycle. ring points at the machine's two ring indices
// (head, then tail) while the poll is nothing but their comparison; it is
// null while the poll must take the full path (the governor paces the
// machine, half an extended key is waiting, or there is no machine).
struct KeyPollPath {
    const std::atomic<uint32_t>* ring = nullptr;
};
extern KeyPollPath TheKeyPollPath;
bool KeyWaitingFully();

// True when a key is waiting. A load of two indices, never a system call.
inline bool KeyWaiting() {
    const std::atomic<uint32_t>* ring = TheKeyPollPath.ring;
    if (ring == nullptr) return KeyWaitingFully();
    return ring[0].load(std::memory_order_relaxed) != ring[1].load(std::memory_order_acquire);
}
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
// For tools that take a picture after a fixed count of drawing steps
// (MachineSettings::stopAtKeyPoll): waits, without spinning, until the
// program stands still at that poll. False when timeoutMs passed first.
bool WaitForKeyPollStop(int timeoutMs);
// Whether a program sleeps in ReadKey now with every key so far read.
bool ProgramReadingKeys();

// Empties the ring and any half-read extended key of this process.
void ClearKeyboard();
