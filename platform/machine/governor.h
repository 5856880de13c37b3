// The speed governor: the platform's operations charge virtual time at the
// rates of a period EGA PC, and the program sleeps whenever that clock runs
// ahead of real time. Programs never see it.
#pragma once

#include <cstdint>

// Charges this many virtual nanoseconds; may sleep.
void ChargeTime(uint64_t nanoseconds);
// Pays off what was charged but not yet slept, so work done just before a
// wait is not lost from the pace.
void SettleGovernor();
// Forgets any debt, e.g. after the program waited for a key.
void ResyncGovernor();
// The program waits this long (WaitMilliseconds): what was charged is paid
// off first, and afterwards the clock picks up real time again.
void WaitOnTheClock(uint64_t nanoseconds);
// The machine's virtual clock: nanoseconds charged and waited since it came
// up. Unpaced (VPC_SPEED=max) charges count nothing and only waits move it.
uint64_t VirtualNanoseconds();
// For tests: until this machine goes, the clock moves only by what is
// charged and waited and nothing sleeps, so a test reads on the clock what
// a minute's wait or an hour of pixels cost without taking that long.
void RunOnVirtualTimeOnly();
// False when the governor is off for this machine (VPC_SPEED=max): charges
// then change nothing, and the hot paths may skip them.
bool GovernorPaces();

// Period costs in nanoseconds, for the operations that charge them.
constexpr uint64_t CostKeyPoll = 2000;
constexpr uint64_t CostTextCell = 1500;
