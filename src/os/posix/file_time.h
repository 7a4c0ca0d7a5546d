// File times of the native build: 100 ns units since 1601 UTC on the one
// side, POSIX seconds and nanoseconds on the other.
#pragma once

#include <time.h>

#include "os/os.h"

namespace os {

// Seconds from 1601-01-01 to 1970-01-01.
const int64_t kUnixEpochSeconds = 11644473600LL;
const uint64_t kTicksPerSecond = 10000000;

inline FileTime fileTimeOf(const timespec& time) {
  return static_cast<FileTime>(time.tv_sec + kUnixEpochSeconds) * kTicksPerSecond +
         static_cast<FileTime>(time.tv_nsec / 100);
}

inline timespec timespecOf(FileTime time) {
  timespec result;
  result.tv_sec = static_cast<time_t>(static_cast<int64_t>(time / kTicksPerSecond) - kUnixEpochSeconds);
  result.tv_nsec = static_cast<long>(time % kTicksPerSecond) * 100;
  return result;
}

}  // namespace os
