/*
 * Table-driven tests of the path-name helpers: last component and folder, extensions, wildcards,
 * drive letters and roots, separator conversion, safePath's trimming to what may be created under
 * a destination, name repair, ASCII checks, OEM and ANSI conversion, and mask matching. Most cases
 * run through both the narrow char functions and their WideChar forms, using the local helpers to
 * widen and narrow the test strings unit by unit, so each table checks that both forms agree.
 * Output buffers are sized with kPathCapacity.
 */
#include "common/path_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each byte is widened as an unsigned value, so bytes at 0x80 and above become units 0x80 to 0xFF
// instead of sign-extended negative values.
std::u16string wide(const char* text) {
  std::u16string result;
  for (; *text != 0; text++) result += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return result;
}

// The char16_t storage is reinterpreted as WideChar, so WideChar must have the size and layout of
// char16_t.
const WideChar* units(const std::u16string& text) { return reinterpret_cast<const WideChar*>(text.c_str()); }

// Only the low byte of each unit is kept; the tests pass units below 0x100, so widening then
// narrowing gives back the original string.
std::string narrow(const WideChar* text) {
  std::string result;
  for (; *text != 0; text++) result += static_cast<char>(*text);
  return result;
}

struct NameCase {
  const char* path;
  const char* expected;
};

// nameOf returns what follows the last slash, backslash or colon, so a trailing separator or a
// bare "C:" gives an empty name, and "1:x" gives "x" even though a digit stands before the colon.
TEST(PathNames, NameOfTakesTheLastComponentInBothForms) {
  const NameCase cases[] = {
      {"C:file", "file"},       {"dir/sub\\file", "file"}, {"file", "file"},  {"a\\b\\", ""},
      {"\\\\server\\share", "share"}, {"", ""},              {"C:", ""},       {"1:x", "x"},
  };
  for (const NameCase& c : cases) {
    EXPECT_STREQ(nameOf(c.path), c.expected) << c.path;
    const std::u16string w = wide(c.path);
    EXPECT_EQ(narrow(nameOfW(units(w))), c.expected) << c.path;
  }
}

// folderOf keeps everything up to and including the last separator; cutName removes the last
// component with its separator, except that a backslash after a drive colon stays ("C:\\x" becomes
// "C:\\" but "C:/x" becomes "C:"); lastCharOf points at the final character, or at the terminator
// of an empty path.
TEST(PathNames, FolderLastCharAndCutName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* cut;
    char last;
  };
  const Case cases[] = {
      {"a\\b\\c.txt", "a\\b\\", "a\\b", 't'}, {"C:\\x", "C:\\", "C:\\", 'x'}, {"C:/x", "C:/", "C:", 'x'},
      {"file", "", "", 'e'},                 {"\\x", "\\", "", 'x'},        {"dir\\", "dir\\", "dir", '\\'},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    char out[kPathCapacity];
    folderOf(c.path, out);
    EXPECT_STREQ(out, c.folder) << c.path;
    const std::u16string w = wide(c.path);
    WideChar outW[kPathCapacity];
    folderOfW(units(w), outW);
    EXPECT_EQ(narrow(outW), c.folder) << c.path;
    char cut[kPathCapacity];
    // The path is copied into a writable buffer because cutName edits its argument in place;
    // std::string::copy writes no terminator, so one is added.
    std::string(c.path).copy(cut, sizeof(cut));
    cut[std::string(c.path).size()] = 0;
    cutName(cut);
    EXPECT_STREQ(cut, c.cut) << c.path;
    EXPECT_EQ(*lastCharOf(c.path), c.last) << c.path;
  }
}

// extensionOf points at the last dot, index 11 in "archive.tar.vok", and returns null when the
// last component has no dot even if a folder name has one; hasExtension ignores case, and a
// trailing dot matches an empty extension.
TEST(PathNames, ExtensionIsTheLastDotOfTheLastComponent) {
  EXPECT_EQ(extensionOf("dir.old\\file"), nullptr);
  const char* archive = "archive.tar.vok";
  EXPECT_EQ(extensionOf(archive), archive + 11);
  EXPECT_TRUE(hasExtension(archive, "vok"));
  EXPECT_TRUE(hasExtension(archive, "VOK"));
  EXPECT_FALSE(hasExtension(archive, "tar"));
  EXPECT_FALSE(hasExtension("dir.vok\\file", "vok"));
  EXPECT_TRUE(hasExtension("name.", ""));
}

// The wide name decides when it is non-empty; a null or empty wide name leaves the decision to the
// narrow name, and two nulls give false.
TEST(PathNames, WildcardsDriveLettersAndRoots) {
  const std::u16string plain = wide("plain");
  const std::u16string star = wide("a*");
  EXPECT_TRUE(hasWildcards("a?b", nullptr));
  EXPECT_FALSE(hasWildcards("a?b", units(plain)));  // the wide name decides when given
  EXPECT_TRUE(hasWildcards("plain", units(star)));
  EXPECT_TRUE(hasWildcards("a*", units(std::u16string())));
  EXPECT_FALSE(hasWildcards(nullptr, nullptr));

  // hasDriveLetter needs a letter of either case followed by a colon; a digit before the colon or
  // a letter alone does not count.
  EXPECT_TRUE(hasDriveLetter("c:\\x"));
  EXPECT_TRUE(hasDriveLetter("Z:"));
  EXPECT_FALSE(hasDriveLetter("1:\\x"));
  EXPECT_FALSE(hasDriveLetter("c"));

  // pathRoot adds a backslash after a drive even for the relative "D:rel", and keeps the backslash
  // after a share only when the path goes on; a bare server, a rooted path or a relative one gives
  // an empty string, overwriting the "garbage" fill.
  const NameCase roots[] = {
      {"c:\\x", "c:\\"},
      {"D:rel", "D:\\"},
      {"\\\\server\\share\\dir\\f", "\\\\server\\share\\"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server", ""},
      {"\\dir", ""},
      {"rel\\dir", ""},
  };
  for (const NameCase& c : roots) {
    char out[kPathCapacity] = "garbage";
    pathRoot(c.path, out);
    EXPECT_STREQ(out, c.expected) << c.path;
  }
}

// With an output buffer the converted copy goes there and the input stays as it was; when the copy
// and its terminator do not fit, out becomes empty; with a null out the input itself is converted.
TEST(PathNames, SlashesToBackslashesCopiesOnlyWhatFits) {
  char path[] = "a/b\\c/d";
  char out[16] = "untouched";
  slashesToBackslashes(path, out, sizeof(out));
  EXPECT_STREQ(out, "a\\b\\c\\d");
  EXPECT_STREQ(path, "a/b\\c/d");

  char small[7] = "old";
  slashesToBackslashes(path, small, sizeof(small));  // 7 characters + terminator do not fit
  EXPECT_STREQ(small, "");
  EXPECT_STREQ(path, "a/b\\c/d");

  slashesToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\b\\c\\d");
}

// Every expected result is a tail of the input: drive and network prefixes, leading separators and
// "." or ".." components followed by a separator are cut away up to the last one found, while
// names that merely start with a dot stay. The returned pointer must lie at or after the input and
// spell the same text as out.
TEST(PathNames, SafePathKeepsOnlyWhatMayBeCreatedUnderTheDestination) {
  const NameCase cases[] = {
      {"..\\..\\x\\y", "x\\y"},
      {"a\\..\\b", "b"},
      {"C:\\dir\\f", "dir\\f"},
      {"\\\\server\\share\\f", "f"},
      {"C:..\\x", "x"},
      {".\\.\\x", "x"},
      {"\\.\\..", ""},
      {"..", ""},
      {"\\\\server", "server"},         // no share: the prefix stays, its backslashes go
      {"x\\..\\..\\y", "y"},
      {"a/../b", "b"},
      {".profile", ".profile"},
      {"dir\\.hidden", "dir\\.hidden"},
      {"..\\C:\\\\srv\\sh\\z", "z"},  // a drive and a network prefix after a folder-up
      {"a\\..", "a\\.."},               // no separator after the dots: only a whole ".." is dropped
      {"/abs/path", "abs/path"},
      {"", ""},
  };
  for (const NameCase& c : cases) {
    char out[kPathCapacity] = "garbage";
    const char* start = safePath(c.path, out);
    EXPECT_STREQ(out, c.expected) << c.path;
    EXPECT_STREQ(start, c.expected) << c.path;
    EXPECT_GE(start, c.path);

    const std::u16string w = wide(c.path);
    WideChar outW[kPathCapacity];
    const WideChar* startW = safePathW(units(w), outW);
    EXPECT_EQ(narrow(outW), c.expected) << c.path;
    EXPECT_EQ(narrow(startW), c.expected) << c.path;
  }
}

// safePath may write its result over its own input, and with a null out only the returned pointer
// carries the result.
TEST(PathNames, SafePathInPlaceAndWithoutOutput) {
  char path[] = "C:\\a\\..\\b\\c";
  safePath(path, path);
  EXPECT_STREQ(path, "b\\c");
  EXPECT_STREQ(safePath("\\\\s\\h\\f", nullptr), "f");
}

// A result longer than the buffer is cut to kPathCapacity - 1 characters plus the terminator.
TEST(PathNames, SafePathCutsAnOverlongResult) {
  std::string path(3000, 'a');
  char out[kPathCapacity];
  safePath(path.c_str(), out);
  EXPECT_EQ(std::string(out), std::string(kPathCapacity - 1, 'a'));
}

// isUsableName rejects empty names, control characters such as tab, the characters ? * < > | and
// double quote, and a colon anywhere but index 1, as "a:b" passes while "ab:c" and "C:\\a:b" fail;
// bytes from 0x7F up pass. makeUsable replaces each rejected character with an underscore.
TEST(PathNames, UsableNamesAndTheirRepair) {
  struct Case {
    const char* name;
    bool usable;
    const char* repaired;
  };
  const Case cases[] = {
      {"ab:c", false, "ab_c"},
      {"", false, ""},
      {"C:\\a", true, "C:\\a"},
      {"a:b", true, "a:b"},
      {"what?.txt", false, "what_.txt"},
      {"C:\\a:b", false, "C:\\a_b"},
      {"x*<>|\"y", false, "x_____y"},
      {"tab\there", false, "tab_here"},
      {"plain name.txt", true, "plain name.txt"},
      {"\x7f\xe9", true, "\x7f\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUsableName(c.name), c.usable) << c.name;
    char repaired[kPathCapacity];
    std::string(c.name).copy(repaired, sizeof(repaired));
    repaired[std::string(c.name).size()] = 0;
    makeUsable(repaired);
    EXPECT_STREQ(repaired, c.repaired) << c.name;
    // An empty name stays empty and unusable after repair, so it is left out of this check.
    if (c.name[0] != 0) EXPECT_TRUE(isUsableName(repaired)) << c.name;

    std::u16string w = wide(c.name);
    EXPECT_EQ(isUsableName(units(w)), c.usable) << c.name;
    // &w[0] gives writable storage, and the string keeps a terminator after its data, so
    // makeUsable finds the end.
    makeUsable(reinterpret_cast<WideChar*>(&w[0]));
    EXPECT_EQ(w, wide(c.repaired)) << c.name;
  }
}

// Space and 0x7F pass while tab and 0xE9 fail; the wide form rejects U+00E9 in the same way.
TEST(PathNames, PlainAsciiIsPrintableSevenBitText) {
  EXPECT_TRUE(isPlainAscii("Readme 1.txt~\x7f"));
  EXPECT_FALSE(isPlainAscii("caf\xe9"));
  EXPECT_FALSE(isPlainAscii("a\tb"));
  const std::u16string accented = u"caf\u00e9";
  EXPECT_TRUE(isPlainAscii(units(wide("ok"))));
  EXPECT_FALSE(isPlainAscii(units(accented)));
}

// toAnsi followed by toOem brings the OEM byte back, and the ANSI text differs from the OEM text,
// so a conversion did take place; plain ASCII passes unchanged, also when input and output are the
// same buffer.
TEST(PathNames, OemNamesConvertToAnsiAndBack) {
  char ansi[kPathCapacity];
  toAnsi("plain\\name.txt", ansi);
  EXPECT_STREQ(ansi, "plain\\name.txt");
  // 0x82 is e-acute in the usual OEM code pages.
  toAnsi("caf\x82", ansi);
  char oem[kPathCapacity];
  toOem(ansi, oem);
  EXPECT_STREQ(oem, "caf\x82");
  EXPECT_STRNE(ansi, "caf\x82");

  char inPlace[kPathCapacity] = "x.txt";
  toAnsi(inPlace, inPlace);
  EXPECT_STREQ(inPlace, "x.txt");
}

// With the mask "*", a name whose last component starts with "__vok_" in any case is skipped, but
// "__vok" alone or a folder of that name is not; exact comes back true only where mask and name
// are equal ignoring case.
TEST(PathNames, MatchNameSkipsInstallerFilesAndTellsExactMatches) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
    bool exact;
  };
  const Case cases[] = {
      {"*", "readme.txt", true, false},
      {"*", "dir\\sub\\file", true, false},
      {"*", "__vok_script", false, false},
      {"*", "__VOK_x", false, false},
      {"*", "dir\\__Vok_setup.exe", false, false},
      {"*", "__vok", true, false},
      {"*", "__vok_dir\\file", true, false},  // only the last component counts
      {"*", "*", true, true},
      {"*.txt", "dir\\READ.TXT", true, false},
      {"a?c", "abc", true, false},
      {"a?c", "abcd", false, false},
      {"Dir\\File", "dir\\file", true, true},
  };
  for (const Case& c : cases) {
    // exact starts at the opposite of the expected value, so the check proves that matchName wrote
    // it.
    bool exact = !c.exact;
    EXPECT_EQ(matchName(c.mask, c.name, &exact), c.matches) << c.mask << " " << c.name;
    EXPECT_EQ(exact, c.exact) << c.mask << " " << c.name;
  }
}

}  // namespace
