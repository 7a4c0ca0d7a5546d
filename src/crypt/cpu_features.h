// Processor extensions the checksum and cipher routines may use, detected
// at run time. Every routine has a portable path that gives the same
// results; tests and benchmarks switch the extensions off to compare.
#pragma once

bool cpuHasAesInstructions();
// Carry-less multiplication together with SSE4.1.
bool cpuHasCarrylessMultiply();
// The SHA-1 instructions together with SSSE3 and SSE4.1.
bool cpuHasShaInstructions();
// False makes both queries above answer false from then on; true restores
// what the processor offers.
void allowCpuExtensions(bool allowed);
