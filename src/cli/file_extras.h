// The sub-blocks that follow a file or folder in the archive when asked:
// its security descriptor ("ACL") and its alternate data streams ("STM",
// the stream's name in the sub-block's extra data as UTF-16LE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExtraBlock {
  std::string type;                // "ACL" or "STM"
  std::vector<uint8_t> extraData;  // STM: the stream name, ":name:$DATA"
  std::vector<uint8_t> data;
};

// Reads what `acl` and `streams` ask for of `diskPath`. Nothing on systems
// without them. False with a message when something that exists cannot be
// read.
bool readFileExtras(const std::string& diskPath, bool acl, bool streams, bool withSystemList,
                    std::vector<ExtraBlock>& blocks, std::string& error);
