// An icon file (.ico) as the program's icon group: its images become icon
// resources, and the group resource lists them with the numbers they got.
#pragma once

#include <string>
#include <vector>

#include "pe/byte_view.h"

struct IconImage {
  uint8_t width = 0, height = 0, colourCount = 0;  // 0 for 256 pixels, or for 256 colours and more
  uint16_t planes = 0, bitCount = 0;
  Bytes data;  // a PNG image or a bitmap header with its pixels and mask
};

// Reads an .ico file's images; false with the reason when it is no icon.
bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error);

// The icon group resource: the images with the resource numbers `ids`.
Bytes iconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids);
