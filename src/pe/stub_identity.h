// The product's identity in an installer: its icon in place of the stub's,
// and a version resource with the product's name, versions and company.
#pragma once

#include <string>
#include <vector>

#include "pe/byte_view.h"
#include "pe/icon_file.h"
#include "pe/version_info.h"

struct StubIdentity {
  std::vector<IconImage> icon;  // empty: the stub keeps its icon
  VersionInfo version;          // empty: no version resource
};

// Rewrites the stub's resources: every image of its icon group is replaced
// by the icon's images (the windows keep loading the group by its number),
// and the version resource is added or replaced. False with the reason, and
// `stub` unchanged, when its resources cannot be rewritten.
bool applyStubIdentity(Bytes& stub, const StubIdentity& identity, std::string& error);
