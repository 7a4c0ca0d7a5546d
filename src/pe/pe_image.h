// The resource section of a Windows program image: read it, and write a
// new one in its place. The resource section is the last section but for
// ones only the headers point at (the base relocations the linker puts
// after it), which move behind the new resources; the headers that depend on
// the section (its sizes, the image size, the data directories and the
// checksum) are brought up to date.
#pragma once

#include <string>

#include "pe/byte_view.h"
#include "pe/resource_tree.h"

// Reads the resources of `image`; false with the reason when it is no
// program image or has no readable resource section.
bool readImageResources(const Bytes& image, ResourceTree& tree, std::string& error);

// Replaces the resources of `image` with `tree`. False with the reason, and
// `image` unchanged, when the layout does not allow it (a signed image, data
// after the last section, a section after the resources that the program's
// code may refer to).
bool writeImageResources(Bytes& image, const ResourceTree& tree, std::string& error);

// The image checksum the optional header carries: 16-bit one's-complement
// style sum of the file with the checksum field taken as 0, plus the length.
uint32_t imageChecksum(const Bytes& image, size_t checksumAt);
