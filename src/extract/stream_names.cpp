#include "extract/stream_names.h"

namespace {

const char kDataType[] = "$DATA";
const int kDataTypeLength = 5;

WideChar upperAscii(WideChar unit) { return unit >= 'a' && unit <= 'z' ? static_cast<WideChar>(unit - 32) : unit; }

}  // namespace

bool isSafeStreamName(const WideChar* units, int count) {
  if (units == nullptr || count < 2 || units[0] != ':') return false;
  int i = 1;
  for (; i < count && units[i] != ':'; i++) {
    const WideChar unit = units[i];
    if (unit < 0x20 || unit == '\\' || unit == '/') return false;
  }
  if (i == 1) return false;  // no name: the file's own contents
  if (i == count) return true;
  // A type after the second colon: only the plain data stream.
  if (count - i - 1 != kDataTypeLength) return false;
  for (int k = 0; k < kDataTypeLength; k++)
    if (upperAscii(units[i + 1 + k]) != static_cast<WideChar>(kDataType[k])) return false;
  return true;
}
