// Counts heap allocations made by the benchmark process while counting is
// on, to show which decoder steps allocate and how much.
#pragma once

#include <cstddef>

struct AllocationCount {
  size_t calls = 0;
  size_t bytes = 0;
  size_t largest = 0;
};

void startCountingAllocations();
AllocationCount stopCountingAllocations();
