// How a program on the machine waits: natively a sleep or a futex on the
// shared mapping; in the browser a yield to the page's event loop, which is
// where keys arrive and the screen is drawn. Everything that waits goes
// through here so the rest of the machine is the same on both targets.
#pragma once

#include <atomic>
#include <cstdint>

// Sleeps for the given real time.
void PauseFor(uint64_t nanoseconds);
// Sleeps until word no longer holds expected, at most timeoutMs; a wake-up
// may come early, so callers look again.
void WaitForWordChange(std::atomic<uint32_t>& word, uint32_t expected, long timeoutMs);
// Wakes whoever waits on word.
void WakeWordWaiters(std::atomic<uint32_t>& word);
// Whether a key poll may read the ring inline: in the browser a poll is
// also where a busy program lets the page run, so it always takes the call.
bool InlineKeyPolls();
// Called from every full key poll: lets the page run now and then.
void PollPause();
