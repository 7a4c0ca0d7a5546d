/*
 * Builds a filter record and its framed byte form in two steps: encodeFilterRecord writes the
 * fields the spec asks for through a VmBitWriter and sets one flag bit per optional field, and
 * frameFilterRecord then puts the length code into those flags and the record length before the
 * bytes.
 */
#include "pack/filter_record_writer.h"

#include <stdexcept>

#include "pack/vm_bit_writer.h"
#include "unpack/filter_record_format.h"

EncodedFilterRecord encodeFilterRecord(const FilterRecordSpec& spec) {
  VmBitWriter out;
  uint8_t flags = 0;
  if (spec.resetAll) {
    flags |= kRecordNumberGiven;
    out.putNumber(0);
  } else if (spec.number >= 0) {
    flags |= kRecordNumberGiven;
    // An explicit number is stored plus one, so 0 stays free to mean reset; number 2 is written as
    // 3.
    out.putNumber(static_cast<uint32_t>(spec.number) + 1);
  }
  if (spec.startMinus258) {
    if (spec.blockStart < kRecordStartBias) throw std::invalid_argument("start below 258");
    flags |= kRecordStartPlus258;
    out.putNumber(spec.blockStart - kRecordStartBias);
  } else {
    out.putNumber(spec.blockStart);
  }
  if (spec.giveLength) {
    flags |= kRecordLengthGiven;
    out.putNumber(spec.blockLength);
  }
  if (spec.registerMask != 0) {
    flags |= kRecordRegistersGiven;
    out.putBits(spec.registerMask & 0x7F, 7);
    for (int i = 0; i < 7; i++)
      if (spec.registerMask & (1 << i)) out.putNumber(spec.registers[i]);
  }
  // The code carries no flag of its own: its length and bytes follow whenever the spec gives any.
  if (!spec.code.empty()) {
    out.putNumber(static_cast<uint32_t>(spec.code.size()));
    for (uint8_t byte : spec.code) out.putByte(byte);
  }
  if (spec.giveUserData) {
    flags |= kRecordUserData;
    out.putNumber(static_cast<uint32_t>(spec.userData.size()));
    for (uint8_t byte : spec.userData) out.putByte(byte);
  }
  EncodedFilterRecord record;
  record.flags = flags;
  record.bytes = out.bytes();
  // An all-empty record still gets one byte, because frameFilterRecord rejects length 0.
  if (record.bytes.empty()) record.bytes.push_back(0);
  return record;
}

std::vector<uint8_t> frameFilterRecord(const EncodedFilterRecord& record) {
  size_t length = record.bytes.size();
  if (length == 0 || length > 0xFFFF) throw std::invalid_argument("record length out of range");
  std::vector<uint8_t> framed;
  uint8_t flags = record.flags & ~kRecordLengthCodeMask;
  // Short lengths go as length minus one in the flags' length code; longer ones as one byte above
  // kRecordByteLengthBase, else as two bytes, high byte first.
  if (length < kRecordByteLengthBase) {
    framed.push_back(static_cast<uint8_t>(flags | (length - 1)));
  } else if (length - kRecordByteLengthBase <= 0xFF) {
    framed.push_back(static_cast<uint8_t>(flags | kRecordLengthInByte));
    framed.push_back(static_cast<uint8_t>(length - kRecordByteLengthBase));
  } else {
    framed.push_back(static_cast<uint8_t>(flags | kRecordLengthInWord));
    framed.push_back(static_cast<uint8_t>(length >> 8));
    framed.push_back(static_cast<uint8_t>(length));
  }
  framed.insert(framed.end(), record.bytes.begin(), record.bytes.end());
  return framed;
}
