/*
 * Converts names between UTF-16 and UTF-8, and builds the compact Unicode-name encoding.
 * encodeUnicodeName tries 0 and every high byte the name's units carry, runs planFor on each, and
 * keeps the plan with the fewest bytes. planFor is a shortest-path search over states of position
 * and used flag slots. The kept plan is then written as its high byte, a flag byte ahead of each
 * group of four tokens with two kind bits per token, and each token's payload.
 */
#include "pack/unicode_names.h"

#include <algorithm>
#include <limits>
#include <set>

#include "common/utf8.h"

std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    uint32_t code = text[i];
    // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. A lone surrogate falls through and is written in three-byte form.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::u16string utf8ToUtf16(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::u16string out;
  for (size_t at = 0; at < text.size();) {
    uint32_t code;
    int read = readUtf8(bytes + at, text.size() - at, code);
    // One replacement character per ill-formed byte: nothing is read past
    // the text and nothing vanishes without a trace.
    if (read == 0 || !isShortestScalar(code, read)) {
      code = 0xFFFD;
      read = 1;
    }
    WideChar units[2];
    // One unit for the basic plane, two for a code point above it.
    const int count = toUtf16(code, units);
    for (int i = 0; i < count; i++) out += static_cast<char16_t>(units[i]);
    at += static_cast<size_t>(read);
  }
  return out;
}

std::vector<uint8_t> utf16LeBytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t unit : text) {
    // Low byte first, then high byte.
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return out;
}

namespace {

// Runs are written as their length minus kMinRun.
const int kMinRun = 2;
const int kMaxRun = 129;  // a 7-bit count plus 2

enum TokenKind { kLowByte = 0, kHighByteUnit = 1, kFullUnit = 2, kRun = 3 };

struct Token {
  TokenKind kind = kLowByte;
  int length = 1;          // units produced
  bool corrected = false;  // run with a constant added to the low byte
  uint8_t correction = 0;
};

// A full unit takes both bytes; a corrected run takes its count byte and the correction; any other
// token takes one byte, either the low byte or the run count.
int payloadBytes(const Token& token) {
  if (token.kind == kFullUnit) return 2;
  if (token.kind == kRun && token.corrected) return 2;
  return 1;
}

// A shortest token sequence for one choice of the common high byte. The state
// of the search is the position in the name and how many of the current
// flag byte's four slots are used, since a token that opens a new flag byte
// costs one byte more.
struct Plan {
  size_t bytes = std::numeric_limits<size_t>::max();
  std::vector<Token> tokens;
};

Plan planFor(const std::string& oem, const std::u16string& name, uint8_t highByte) {
  const size_t count = name.size();
  const size_t kUnreached = std::numeric_limits<size_t>::max();
  struct Step {
    size_t cost;
    size_t fromPosition;
    int fromSlots;
    Token token;
  };
  // Four states per position, indexed position * 4 + slots; `from*` link each reached state back
  // to its predecessor for the walk that rebuilds the plan.
  std::vector<Step> best((count + 1) * 4, Step{kUnreached, 0, 0, Token()});
  auto at = [&](size_t position, int slots) -> Step& { return best[position * 4 + slots]; };
  at(0, 0).cost = 0;

  auto relax = [&](size_t position, int slots, const Token& token) {
    const Step& from = at(position, slots);
    // A token in slot 0 also pays for the flag byte it opens. Five single low bytes therefore cost
    // 5 payload bytes plus 2 flag bytes, 7 in all.
    size_t cost = from.cost + payloadBytes(token) + (slots == 0 ? 1 : 0);
    Step& to = at(position + token.length, (slots + 1) % 4);
    if (cost < to.cost) to = Step{cost, position, slots, token};
  };

  for (size_t position = 0; position < count; position++) {
    char16_t unit = name[position];
    uint8_t low = static_cast<uint8_t>(unit);
    uint8_t high = static_cast<uint8_t>(unit >> 8);
    // Longest runs starting here that the OEM name supports.
    size_t plainRun = 0;
    // The compare zero-extends the OEM byte, so a plain run only copies units whose high byte is
    // 0.
    while (position + plainRun < count && position + plainRun < oem.size() &&
           name[position + plainRun] == static_cast<uint8_t>(oem[position + plainRun]))
      plainRun++;
    uint8_t correction = 0;
    size_t correctedRun = 0;
    if (position < oem.size() && high == highByte) {
      // The first unit fixes the correction as its low byte minus the OEM byte, mod 256: OEM 0x61
      // and unit 0x0441 under high byte 0x04 give 0xE0. The run continues while each OEM byte plus
      // that correction, under highByte, gives the unit.
      correction = static_cast<uint8_t>(low - static_cast<uint8_t>(oem[position]));
      while (position + correctedRun < count && position + correctedRun < oem.size()) {
        char16_t wanted = name[position + correctedRun];
        uint8_t made = static_cast<uint8_t>(static_cast<uint8_t>(oem[position + correctedRun]) + correction);
        if (wanted != (made | highByte << 8)) break;
        correctedRun++;
      }
    }
    for (int slots = 0; slots < 4; slots++) {
      if (at(position, slots).cost == kUnreached) continue;
      Token token;
      // A lone low byte fits only high byte 0, the high-byte form only highByte; a full unit fits
      // any unit. With highByte 0 the first branch takes those units.
      if (high == 0) {
        token.kind = kLowByte;
        relax(position, slots, token);
      } else if (high == highByte) {
        token.kind = kHighByteUnit;
        relax(position, slots, token);
      }
      token.kind = kFullUnit;
      relax(position, slots, token);
      token.kind = kRun;
      // Every run length from kMinRun up to the longest supported, capped at kMaxRun, is tried.
      for (size_t length = kMinRun; length <= std::min<size_t>(plainRun, kMaxRun); length++) {
        token.length = static_cast<int>(length);
        relax(position, slots, token);
      }
      // The token is reused after the plain runs, now marked corrected.
      token.corrected = true;
      token.correction = correction;
      for (size_t length = kMinRun; length <= std::min<size_t>(correctedRun, kMaxRun); length++) {
        token.length = static_cast<int>(length);
        relax(position, slots, token);
      }
    }
  }

  Plan plan;
  int endSlots = 0;
  // The cheapest end state wins; a tie keeps the lowest slot count.
  for (int slots = 0; slots < 4; slots++)
    if (at(count, slots).cost < at(count, endSlots).cost) endSlots = slots;
  // An empty name reaches state (0, 0) at cost 0 and yields 1 byte.
  plan.bytes = at(count, endSlots).cost + 1;  // plus the high byte
  size_t position = count;
  int slots = endSlots;
  // Walks the links back to position 0; the tokens come out last first, so they are reversed.
  while (position > 0) {
    const Step& step = at(position, slots);
    plan.tokens.push_back(step.token);
    position = step.fromPosition;
    slots = step.fromSlots;
  }
  std::reverse(plan.tokens.begin(), plan.tokens.end());
  return plan;
}

}  // namespace

std::vector<uint8_t> encodeUnicodeName(const std::string& oemName, const std::u16string& name) {
  // Only a high byte some unit carries can help; 0 stands for "none used".
  std::set<uint8_t> candidates = {0};
  for (char16_t unit : name) candidates.insert(static_cast<uint8_t>(unit >> 8));
  Plan chosen;
  uint8_t chosenHigh = 0;
  // The set is ascending and the comparison is strict, so ties keep the smallest high byte; the
  // first candidate always beats the initial maximum.
  for (uint8_t highByte : candidates) {
    Plan plan = planFor(oemName, name, highByte);
    if (plan.bytes < chosen.bytes) {
      chosen = plan;
      chosenHigh = highByte;
    }
  }

  std::vector<uint8_t> out;
  out.push_back(chosenHigh);
  size_t flagsAt = 0;
  size_t position = 0;
  for (size_t i = 0; i < chosen.tokens.size(); i++) {
    const Token& token = chosen.tokens[i];
    // Flag bytes fall before tokens 0, 4, 8 and so on, where planFor counted them.
    if (i % 4 == 0) {
      flagsAt = out.size();
      out.push_back(0);
    }
    // The first token of a group sets bits 7-6, the fourth bits 1-0.
    out[flagsAt] |= static_cast<uint8_t>(token.kind << (6 - 2 * (i % 4)));
    switch (token.kind) {
      case kLowByte:
      case kHighByteUnit:
        // Only the low byte is written; the kind tells which high byte the unit had.
        out.push_back(static_cast<uint8_t>(name[position]));
        break;
      case kFullUnit:
        out.push_back(static_cast<uint8_t>(name[position]));
        out.push_back(static_cast<uint8_t>(name[position] >> 8));
        break;
      case kRun:
        if (token.corrected) {
          // The top bit marks a corrected run; the low seven bits hold the length minus kMinRun,
          // 0..127 for 2..129.
          out.push_back(static_cast<uint8_t>(0x80 | (token.length - kMinRun)));
          out.push_back(token.correction);
        } else {
          out.push_back(static_cast<uint8_t>(token.length - kMinRun));
        }
        break;
    }
    position += token.length;
  }
  return out;
}
