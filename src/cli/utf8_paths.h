// Paths in this tool are UTF-8 text on every platform: Linux names are UTF-8
// already, and the Windows build's manifest makes UTF-8 its code page. The
// standard path type has to be told so: on Windows it would read a narrow
// string in another code page than the one it writes.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path pathOf(const std::string& text) { return std::filesystem::u8path(text); }

inline std::string textOf(const std::filesystem::path& path) { return path.u8string(); }
