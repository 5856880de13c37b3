#include "platform/machine/keyboard.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

#include "platform/base/keys.h"
#include "platform/machine/governor.h"
#include "platform/machine/inner/pause.h"
#include "platform/machine/machine.h"

namespace {

// ReadKey hands out an extended key in two reads; the second byte waits here.
int pendingScanCode = -1;

// The ring's indices go with the machine's mapping.
void ForgetKeyPoll() {
    TheKeyPollPath.ring = nullptr;
}

static_assert(offsetof(Machine, keyTail) == offsetof(Machine, keyHead) + sizeof(Machine::keyHead),
              "the inline poll reads the tail right after the head");

long MillisecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// The programs poll between drawing steps, and only there: the stop's
// count of polls since the last key is a count of drawing steps, whatever
// the speed and the machine's load. The program stands still until the
// tool that asked for it has its picture and ends it.
void CountTowardsStop(Machine& m) {
    if (m.keyPollsSinceKey.fetch_add(1, std::memory_order_relaxed) + 1 < m.settings.stopAtKeyPoll)
        return;
    m.stoppedAtKeyPoll.store(1, std::memory_order_release);
    WakeWordWaiters(m.stoppedAtKeyPoll);
    for (;;)
        WaitForWordChange(m.stoppedAtKeyPoll, 1, 1000);
}

} // namespace

KeyPollPath TheKeyPollPath;

bool KeyWaitingFully() {
    ChargeTime(CostKeyPoll);
    PollPause();
    if (pendingScanCode >= 0) return true;
    Machine& m = TheMachine();
    const bool stopping = m.settings.stopAtKeyPoll != 0;
    if (stopping) CountTowardsStop(m);
    // Unpaced, the next polls need no charge: they compare the indices
    // inline (but for a stop, which counts each).
    if (!GovernorPaces() && InlineKeyPolls() && !stopping) {
        CallWhenMachineGoes(ForgetKeyPoll);
        TheKeyPollPath.ring = &m.keyHead;
    }
    return m.keyHead.load(std::memory_order_relaxed) != m.keyTail.load(std::memory_order_acquire);
}

uint16_t ReadKeyWord() {
    Machine& m = TheMachine();
    for (;;) {
        const uint32_t head = m.keyHead.load(std::memory_order_relaxed);
        const uint32_t tail = m.keyTail.load(std::memory_order_acquire);
        if (head != tail) {
            const uint16_t word = m.keys[head % KeyRingSize];
            m.keyHead.store(head + 1, std::memory_order_release);
            m.keyPollsSinceKey.store(0, std::memory_order_relaxed);
            ResyncGovernor();
            return word;
        }
        m.keyReaders.fetch_add(1);
        m.keyReadsBlocked.fetch_add(1);
        // The timeout only bounds a missed wake-up; nothing spins.
        WakeWordWaiters(m.keyReadsBlocked);
        WaitForWordChange(m.keyTail, tail, 1000);
        m.keyReaders.fetch_sub(1);
    }
}

bool ProgramReadingKeys() {
    const Machine& m = TheMachine();
    // The ring first, the reader after, the ring again: a reader seen before
    // it has taken the key just pushed would otherwise pass for one asleep
    // with the ring empty, and the next key would come while it is busy.
    const uint32_t head = m.keyHead.load();
    const uint32_t tail = m.keyTail.load();
    const bool reader = m.keyReaders.load() > 0;
    return reader && head == tail && m.keyHead.load() == head && m.keyTail.load() == tail;
}

bool WaitUntilReadingKeys(int timeoutMs) {
    Machine& m = TheMachine();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const uint32_t blocked = m.keyReadsBlocked.load();
        if (ProgramReadingKeys()) return true;
        const long elapsedMs = MillisecondsSince(start);
        if (elapsedMs >= timeoutMs) return false;
        // Woken by the next reader falling asleep; the bound only keeps the
        // deadline (a reader may also have been woken and found its key).
        const long waitMs = std::min<long>(timeoutMs - elapsedMs, 100);
        WaitForWordChange(m.keyReadsBlocked, blocked, waitMs);
    }
}

bool WaitForKeyPollStop(int timeoutMs) {
    Machine& m = TheMachine();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (m.stoppedAtKeyPoll.load(std::memory_order_acquire) == 0) {
        const long elapsedMs = MillisecondsSince(start);
        if (elapsedMs >= timeoutMs) return false;
        // Woken by the stop; the bound only keeps the deadline.
        WaitForWordChange(m.stoppedAtKeyPoll, 0, std::min<long>(timeoutMs - elapsedMs, 100));
    }
    return true;
}

uint8_t ReadKey() {
    if (pendingScanCode >= 0) {
        const uint8_t scan = static_cast<uint8_t>(pendingScanCode);
        pendingScanCode = -1;
        return scan;
    }
    const uint16_t word = ReadKeyWord();
    const uint8_t ascii = static_cast<uint8_t>(word & 0xFF);
    // 0xE0 marks the grey keys of an enhanced keyboard; they read as extended too.
    if (ascii == 0 || (ascii == 0xE0 && (word >> 8) != 0)) {
        pendingScanCode = word >> 8;
        TheKeyPollPath.ring = nullptr; // the scan code counts as waiting
        return 0;
    }
    return ascii;
}

bool PushKey(uint16_t keyWord) {
    return PushKeys({&keyWord, 1}) == 1;
}

std::size_t PushKeys(std::span<const uint16_t> keyWords) {
    Machine& m = TheMachine();
    const uint32_t head = m.keyHead.load(std::memory_order_acquire);
    const uint32_t tail = m.keyTail.load(std::memory_order_relaxed);
    const std::size_t room = KeyRingSize - (tail - head);
    const std::size_t taken = std::min(room, keyWords.size());
    for (std::size_t i = 0; i < taken; ++i)
        m.keys[(tail + i) % KeyRingSize] = keyWords[i];
    if (taken < keyWords.size()) m.bellCount.fetch_add(1, std::memory_order_relaxed);
    if (taken == 0) return 0;
    m.keyTail.store(static_cast<uint32_t>(tail + taken), std::memory_order_release);
    WakeWordWaiters(m.keyTail);
    return taken;
}

void TypeText(const char* text) {
    std::vector<uint16_t> words;
    for (; *text; ++text)
        words.push_back(KeyWordForCharacter(static_cast<uint8_t>(*text)));
    PushKeys(words);
}

void ClearKeyboard() {
    Machine& m = TheMachine();
    m.keyHead.store(m.keyTail.load(std::memory_order_acquire), std::memory_order_release);
    pendingScanCode = -1;
}
