// The checks of what the command line gives an installer's identity: the
// version strings and numbers, their text, and the icon file.
#include <gtest/gtest.h>

#include "pe/icon_file.h"
#include "pe/version_info.h"

namespace {

TEST(FourPartVersion, TakesFourNumbersUpTo65535Only) {
  struct Case {
    const char* text;
    bool good;
  };
  for (const Case& c : {Case{"2.5.1.0", true}, Case{"0.0.0.0", true}, Case{"65535.65535.65535.65535", true},
                        Case{"2.5.1", false}, Case{"2.5.1.0.0", false}, Case{"2.5.1.65536", false},
                        Case{"2.5..1", false}, Case{"2.5.1.", false}, Case{" 2.5.1.0", false},
                        Case{"2.5.1.0 ", false}, Case{"v2.5.1.0", false}, Case{"2.5.1.-1", false},
                        Case{"0000002.5.1.0", false}, Case{"", false}}) {
    uint16_t parts[4];
    EXPECT_EQ(parseFourPartVersion(c.text, parts), c.good) << c.text;
  }
  // The parts come out in written order: parts[0] is the first number and parts[3] the last.
  uint16_t parts[4];
  ASSERT_TRUE(parseFourPartVersion("2.5.1.7", parts));
  EXPECT_EQ(parts[0], 2);
  EXPECT_EQ(parts[3], 7);
}

// Valid sequences of one to four bytes convert, and a code point above U+FFFF becomes a surrogate
// pair. The refused inputs are a stray byte, cut sequences, overlong forms, an encoded surrogate,
// a value past U+10FFFF, a lone continuation byte, a bad continuation and a five-byte lead.
TEST(Utf8Text, BecomesUtf16OrIsRefused) {
  std::u16string out;
  ASSERT_TRUE(utf8ToUtf16("K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x93\xA6", out));
  EXPECT_EQ(out, u"K\u00F6ln \u2013 \U0001F4E6");
  for (const char* bad : {"\xFF", "\xC3", "\xE2\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\x80", "a\xC3(", "\xF8\x88\x80\x80\x80"})
    EXPECT_FALSE(utf8ToUtf16(bad, out)) << testing::PrintToString(bad);
}

// Keys match without regard to case and are stored in their standard spelling. A later value
// replaces an earlier one in place, and only the first "=" splits key from value. An empty value
// is accepted, so ProductName and Comments make the two strings.
TEST(VersionInfo, KnownKeysOnlyAndTheLastValueOfAKeyCounts) {
  VersionInfo info;
  std::string error;
  EXPECT_TRUE(info.add("productname=First", error)) << error;
  EXPECT_TRUE(info.add("ProductName=Second=Part", error)) << error;
  EXPECT_TRUE(info.add("Comments=", error)) << error;
  ASSERT_EQ(info.strings().size(), 2u);
  EXPECT_EQ(info.strings()[0].first, "ProductName");
  EXPECT_EQ(info.strings()[0].second, "Second=Part");
  // An unknown key, an empty key, a version short of four numbers and a value of 2049 characters
  // are each refused with an error. They leave the stored strings as they were.
  EXPECT_FALSE(info.add("Author=me", error));
  EXPECT_NE(error.find("unknown key 'Author'"), std::string::npos) << error;
  EXPECT_FALSE(info.add("=x", error));
  EXPECT_FALSE(info.add("FileVersion=1.2.3", error));
  EXPECT_NE(error.find("four numbers"), std::string::npos) << error;
  EXPECT_FALSE(info.add("CompanyName=" + std::string(2049, 'x'), error));
  EXPECT_EQ(info.strings().size(), 2u);
}

// The fixed versions: each of FileVersion and ProductVersion stands in for
// the other when only one is given.
TEST(VersionInfo, FixedVersionsComeFromTheVersionStrings) {
  struct Case {
    std::vector<const char*> given;
    uint32_t fileHigh, fileLow, productHigh, productLow;
  };
  for (const Case& c : {Case{{"FileVersion=2.5.1.7", "ProductVersion=2.5.0.0"}, 0x20005, 0x10007, 0x20005, 0},
                        Case{{"FileVersion=1.2.3.4"}, 0x10002, 0x30004, 0x10002, 0x30004},
                        Case{{"ProductVersion=9.0.0.1"}, 0x90000, 1, 0x90000, 1},
                        Case{{"ProductName=x"}, 0, 0, 0, 0}}) {
    VersionInfo info;
    std::string error;
    for (const char* item : c.given) ASSERT_TRUE(info.add(item, error)) << error;
    const Bytes resource = info.resource();
    // VS_VERSION_INFO: 6 bytes of header, the key with its end (32 bytes),
    // 2 of padding, then the fixed part.
    ASSERT_GE(resource.size(), 92u);
    // The first word is the resource's whole length and the second the fixed part's 52 bytes. The
    // fixed part opens with its signature and a structure version, so the file version sits at 48
    // and 52 and the product version at 56 and 60.
    EXPECT_EQ(readWord(resource, 0), resource.size());
    EXPECT_EQ(readWord(resource, 2), 52);
    EXPECT_EQ(readDword(resource, 40), 0xFEEF04BDu);
    EXPECT_EQ(readDword(resource, 48), c.fileHigh) << c.given[0];
    EXPECT_EQ(readDword(resource, 52), c.fileLow) << c.given[0];
    EXPECT_EQ(readDword(resource, 56), c.productHigh) << c.given[0];
    EXPECT_EQ(readDword(resource, 60), c.productLow) << c.given[0];
  }
}

// The header holds reserved 0, the type (1 for an icon, 2 as used for the cursor case) and the
// count. One 16-byte entry per image follows, all 16x16, 1 plane and 32 bits, each with its size
// and offset. The images come last, the first at 6 + 16 × count, e.g. 38 for two.
Bytes iconFile(std::vector<Bytes> images, uint16_t type = 1) {
  Bytes file;
  appendWord(file, 0);
  appendWord(file, type);
  appendWord(file, static_cast<uint16_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const Bytes& image : images) {
    for (uint8_t b : {16, 16, 0, 0}) file.push_back(b);
    appendWord(file, 1);
    appendWord(file, 32);
    appendDword(file, static_cast<uint32_t>(image.size()));
    appendDword(file, offset);
    offset += static_cast<uint32_t>(image.size());
  }
  for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

// The image opens with the header size 40 and is filled out to a 16x16 32-bit pixel array plus 64
// mask bytes: 1128 bytes in all.
Bytes bitmapImage() {
  Bytes image;
  appendDword(image, 40);
  image.resize(40 + 16 * 16 * 4 + 64, 7);
  return image;
}

Bytes pngImage() { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}; }

// The images keep their file order and bytes. The group built from them has a 6-byte header and 14
// bytes per image, with the image's size at entry offset 8 and its given resource number at offset
// 12.
TEST(IconFile, BitmapAndPngImagesAreTakenInOrder) {
  std::vector<IconImage> images;
  std::string error;
  ASSERT_TRUE(readIconFile(iconFile({bitmapImage(), pngImage()}), images, error)) << error;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].data, bitmapImage());
  EXPECT_EQ(images[1].data, pngImage());
  EXPECT_EQ(images[1].bitCount, 32);
  const Bytes group = iconGroup(images, {3, 4});
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(readWord(group, 4), 2);
  EXPECT_EQ(readDword(group, 6 + 8), bitmapImage().size());
  EXPECT_EQ(readWord(group, 6 + 12), 3);
  EXPECT_EQ(readWord(group, 6 + 14 + 12), 4);
}

// Each case pairs a damaged input with a phrase its error must contain, and images in the messages
// are numbered from 1. Cutting the file to 20 bytes leaves only one byte of the first directory
// entry.
TEST(IconFile, WhatIsNoIconIsRefusedWithTheReason) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  Bytes outside = iconFile({bitmapImage()});
  // Entry offset 12 is the image's offset, set far past the file's end.
  writeDword(outside, 6 + 12, 100000);
  Bytes tooLong = iconFile({bitmapImage()});
  writeDword(tooLong, 6 + 8, static_cast<uint32_t>(bitmapImage().size() + 1));
  Bytes cutDirectory = iconFile({bitmapImage(), pngImage()});
  cutDirectory.resize(20);
  const std::string text = "Title=not an icon\n";
  for (const Case& c :
       {Case{"Text", Bytes(text.begin(), text.end()), "not an icon file"}, Case{"Empty", Bytes(), "not an icon file"},
        Case{"Cursor", iconFile({bitmapImage()}, 2), "not an icon file"},
        Case{"NoImages", iconFile({}), "holds no image"}, Case{"DirectoryCut", cutDirectory, "not an icon file"},
        Case{"ImageOutside", outside, "image 1 lies outside it"},
        Case{"ImagePastTheEnd", tooLong, "image 1 lies outside it"},
        Case{"NeitherBitmapNorPng", iconFile({bitmapImage(), Bytes(50, 1)}), "image 2 is neither a bitmap nor a PNG"}}) {
    std::vector<IconImage> images;
    std::string error;
    EXPECT_FALSE(readIconFile(c.file, images, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
