// Runs one filter record over a block the way the LZ decoder's flush does:
// record parsed, block copied to VM memory at 0, filter run, output taken.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/filter_record_writer.h"
#include "pack/standard_filter_code.h"
#include "unpack/filters.h"

namespace filtertest {

struct FilterRun {
  FilterVm vm;
  FilterState state;

  // Queues a record; true when it was accepted.
  bool add(const FilterRecordSpec& spec) {
    EncodedFilterRecord record = encodeFilterRecord(spec);
    return state.addFilter(&vm, record.flags, record.bytes.data(), static_cast<int>(record.bytes.size()), 0, 0);
  }
  // Runs the newest entry over `block`; returns its output.
  std::vector<uint8_t> run(const std::vector<uint8_t>& block, uint64_t filePosition = 0) {
    PendingFilter* entry = state.pending[state.pendingCount() - 1];
    vm.copyToMemory(0, block.data(), static_cast<uint32_t>(block.size()));
    vm.runFilter(entry, filePosition);
    const uint8_t* output = vm.outputOf(entry);
    return std::vector<uint8_t>(output, output + entry->outputSize);
  }
  PendingFilter* lastEntry() { return state.pending[state.pendingCount() - 1]; }
};

// A record for filter 0 (first use: with `code`) over a block of `length`.
inline FilterRecordSpec recordFor(const std::vector<uint8_t>& code, uint32_t length) {
  FilterRecordSpec spec;
  spec.number = 0;
  spec.blockLength = length;
  spec.code = code;
  return spec;
}

// Runs standard filter `kind` once over `block` with registers R0/R1 given.
inline std::vector<uint8_t> runStandardFilter(int kind, const std::vector<uint8_t>& block, uint32_t r0 = 0,
                                              uint32_t r1 = 0, uint64_t filePosition = 0) {
  FilterRun run;
  FilterRecordSpec spec = recordFor(standardFilterCode(kind), static_cast<uint32_t>(block.size()));
  spec.registerMask = 3;
  spec.registers[0] = r0;
  spec.registers[1] = r1;
  if (!run.add(spec)) return {};
  return run.run(block, filePosition);
}

}  // namespace filtertest
