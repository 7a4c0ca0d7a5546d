/*
 * Builds a program's binary version resource from KEY=VALUE strings. VersionInfo::add matches each
 * key against the twelve standard keys, whatever its case, and stores it under the standard
 * spelling. It checks the value's UTF-8, its length and, for the two version keys, the four-part
 * syntax, then replaces an earlier value or appends. resource() parses the versions again for the
 * fixed block, converts each value to UTF-16 and nests nodes built by node(): a StringFileInfo
 * with one table and a VarFileInfo with the Translation pair, both under VS_VERSION_INFO.
 */
#include "pe/version_info.h"

#include <cstring>
#include <vector>

#include "common/utf8.h"

namespace {

const char* const kStandardKeys[] = {"Comments",        "CompanyName",      "FileDescription", "FileVersion",
                                     "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
                                     "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild"};
const uint16_t kLanguageUsEnglish = 0x0409;
const uint16_t kCodePageUnicode = 1200;
const uint32_t kFixedSignature = 0xFEEF04BD;
const uint32_t kFixedStructVersion = 0x00010000;
const uint32_t kFlagsMask = 0x3F;
const uint32_t kOsNtWindows32 = 0x00040004;
const uint32_t kTypeApplication = 1;
// Thirteen dwords appended in resource(): signature, structure version, two each for the file and
// product versions, mask, flags, OS, type, subtype and two for the date, 13 × 4 = 52.
const uint16_t kFixedInfoSize = 52;
const uint16_t kBinaryNode = 0;
const uint16_t kTextNode = 1;
// The tree's lengths are 16-bit: every key at its longest still fits.
const size_t kLongestValue = 2048;

bool sameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  // OR-ing 0x20 lowers ASCII capitals. Every standard key is made of letters only, so each of its
  // characters matches only its own two cases.
  for (size_t i = 0; i < a.size(); i++)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Each code unit becomes one word, then a zero word ends the text.
void appendText(Bytes& out, const std::u16string& text) {
  for (char16_t c : text) appendWord(out, static_cast<uint16_t>(c));
  appendWord(out, 0);
}

std::u16string ascii(const char* text) {
  std::u16string out;
  while (*text) out += static_cast<char16_t>(*text++);
  return out;
}

// One node of the version tree: its length, the length of its value (in
// characters for text, in bytes otherwise), its kind, its key, its value and
// its children, each starting on a 4-byte boundary.
Bytes node(const char* key, uint16_t kind, const Bytes& value, uint16_t valueLength, const std::vector<Bytes>& children) {
  // Six zero bytes hold the places of the three header words, which are written last, once the
  // total size is known. For "Translation", 6 + 24 bytes of text pad to 32, and the 4-byte value
  // makes 36.
  Bytes out(6, 0);
  appendText(out, ascii(key));
  padTo(out, 4);
  out.insert(out.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    padTo(out, 4);
    out.insert(out.end(), child.begin(), child.end());
  }
  writeWord(out, 0, static_cast<uint16_t>(out.size()));
  writeWord(out, 2, valueLength);
  writeWord(out, 4, kind);
  return out;
}

void appendVersion(Bytes& out, const uint16_t parts[4]) {
  appendDword(out, static_cast<uint32_t>(parts[0]) << 16 | parts[1]);
  appendDword(out, static_cast<uint32_t>(parts[2]) << 16 | parts[3]);
}

}  // namespace

bool utf8ToUtf16(const std::string& text, std::u16string& out) {
  // One unit per input byte is enough: UTF-8 never yields more UTF-16 units than bytes (a 4-byte
  // sequence becomes a pair). A negative count means the text is not well-formed.
  std::vector<WideChar> units(text.size());
  const int count = wellFormedUtf8ToUtf16(reinterpret_cast<const uint8_t*>(text.data()), text.size(), units.data());
  if (count < 0) {
    out.clear();
    return false;
  }
  out.assign(units.begin(), units.begin() + count);
  return true;
}

bool parseFourPartVersion(const std::string& text, uint16_t parts[4]) {
  size_t at = 0;
  for (int part = 0; part < 4; part++) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      at++;
    }
    uint32_t value = 0;
    size_t digits = 0;
    // At most six digits per part keep value far from overflow. "65536" then fails the range
    // check, and leading zeros such as "007" are accepted.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
      value = value * 10 + static_cast<uint32_t>(text[at] - '0');
      at++;
      digits++;
    }
    if (digits == 0 || value > 0xFFFF) return false;
    parts[part] = static_cast<uint16_t>(value);
  }
  // Text after the fourth part is rejected: "1.2.3.4.5" stops at the fifth dot.
  return at == text.size();
}

bool VersionInfo::add(const std::string& keyAndValue, std::string& error) {
  const size_t equals = keyAndValue.find('=');
  // A missing or leading '=' fails. An empty value, as in "Comments=", is accepted.
  if (equals == std::string::npos || equals == 0) {
    error = "'" + keyAndValue + "' is not KEY=VALUE";
    return false;
  }
  const std::string given = keyAndValue.substr(0, equals);
  const std::string value = keyAndValue.substr(equals + 1);
  const char* key = nullptr;
  for (const char* known : kStandardKeys)
    if (sameIgnoringCase(given, known)) key = known;
  if (key == nullptr) {
    error = "unknown key '" + given + "'; the keys are";
    for (const char* known : kStandardKeys) error += std::string(" ") + known;
    return false;
  }
  std::u16string wide;
  if (!utf8ToUtf16(value, wide)) {
    error = std::string(key) + ": the value is not UTF-8 text";
    return false;
  }
  // Counted in UTF-16 units, the unit the node lengths use.
  if (wide.size() > kLongestValue) {
    error = std::string(key) + ": the value is longer than " + std::to_string(kLongestValue) + " characters";
    return false;
  }
  uint16_t parts[4];
  // Parsed from the UTF-8 text. The parse only succeeds on ASCII digits and dots, so conversion
  // does not matter here.
  if ((std::strcmp(key, "FileVersion") == 0 || std::strcmp(key, "ProductVersion") == 0) &&
      !parseFourPartVersion(value, parts)) {
    error = std::string(key) + " '" + value + "' is not four numbers from 0 to 65535 (such as 2.5.1.0)";
    return false;
  }
  // A repeated key keeps its first position in the table.
  for (auto& known : strings_)
    if (known.first == key) {
      known.second = value;
      return true;
    }
  strings_.emplace_back(key, value);
  return true;
}

Bytes VersionInfo::resource() const {
  uint16_t file[4] = {0, 0, 0, 0}, product[4] = {0, 0, 0, 0};
  bool haveFile = false, haveProduct = false;
  for (const auto& entry : strings_) {
    // Only the strings are stored. add already checked both keys, so each parse here succeeds, and
    // with neither key both versions stay 0.0.0.0.
    if (entry.first == "FileVersion") haveFile = parseFourPartVersion(entry.second, file);
    if (entry.first == "ProductVersion") haveProduct = parseFourPartVersion(entry.second, product);
  }
  if (!haveFile && haveProduct) std::memcpy(file, product, sizeof(file));
  if (!haveProduct && haveFile) std::memcpy(product, file, sizeof(product));

  Bytes fixed;
  appendDword(fixed, kFixedSignature);
  appendDword(fixed, kFixedStructVersion);
  appendVersion(fixed, file);
  appendVersion(fixed, product);
  appendDword(fixed, kFlagsMask);
  appendDword(fixed, 0);  // no flags: a release build
  appendDword(fixed, kOsNtWindows32);
  appendDword(fixed, kTypeApplication);
  appendDword(fixed, 0);  // no subtype
  appendDword(fixed, 0);  // no date
  appendDword(fixed, 0);

  std::vector<Bytes> strings;
  for (const auto& entry : strings_) {
    std::u16string wide;
    // The result is not checked: add accepted only values that convert.
    utf8ToUtf16(entry.second, wide);
    Bytes value;
    appendText(value, wide);
    // The value length counts characters including the terminator: "Acme" gives 5.
    strings.push_back(node(entry.first.c_str(), kTextNode, value, static_cast<uint16_t>(wide.size() + 1), {}));
  }
  char tableKey[9];
  static const char kHex[] = "0123456789ABCDEF";
  const uint32_t languageAndCodePage = static_cast<uint32_t>(kLanguageUsEnglish) << 16 | kCodePageUnicode;
  // Eight hex digits of language << 16 | code page: 0x0409 and 1200 (0x04B0) give "040904B0".
  for (int i = 0; i < 8; i++) tableKey[i] = kHex[(languageAndCodePage >> (28 - 4 * i)) & 0xF];
  tableKey[8] = 0;
  const Bytes table = node(tableKey, kTextNode, {}, 0, strings);
  const Bytes stringInfo = node("StringFileInfo", kTextNode, {}, 0, {table});
  Bytes translation;
  appendWord(translation, kLanguageUsEnglish);
  appendWord(translation, kCodePageUnicode);
  // Four bytes: one language and code page pair.
  const Bytes var = node("Translation", kBinaryNode, translation, 4, {});
  const Bytes varInfo = node("VarFileInfo", kTextNode, {}, 0, {var});
  return node("VS_VERSION_INFO", kBinaryNode, fixed, kFixedInfoSize, {stringInfo, varInfo});
}
