// Results leave the benchmark as "key value" lines; bench/run.py turns them
// into the table. Notes are free text lines starting with "note".
#pragma once

#include <cstdio>
#include <string>

inline void report(const std::string& key, double value) {
  std::printf("%s %.6g\n", key.c_str(), value);
  std::fflush(stdout);
}

inline void reportNote(const std::string& key, const std::string& text) {
  std::printf("note %s %s\n", key.c_str(), text.c_str());
  std::fflush(stdout);
}
