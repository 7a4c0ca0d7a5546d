// vok a and vok sfx: store files and folders in a new archive, or in a new
// installer (the stub followed by the archive, the script as its comment).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/file_tree.h"
#include "common/error_state.h"
#include "os/os.h"
#include "pack/archive_writer.h"

namespace fs = std::filesystem;

namespace {

struct PackOptions {
  std::string output;
  std::vector<std::string> inputs;
  std::vector<std::string> excludes;
  std::string commentFile;
  std::string stub;
  bool quiet = false;
};

const char* kAddHelp =
    "usage: vok a [options] ARCHIVE PATH...\n"
    "Stores files and folders (recursively, with their paths as given) in a new archive.\n\n"
    "  -z, --comment FILE   the archive comment\n"
    "      --exclude GLOB   leave out files and folders whose name matches\n"
    "  -q, --quiet          print nothing but errors\n"
    "  -h, --help           this text\n";

const char* kSfxHelp =
    "usage: vok sfx [options] OUTPUT.exe PATH...\n"
    "Makes an installer: the stub followed by an archive of the files and folders,\n"
    "with the installer script as the archive comment.\n\n"
    "      --script FILE    the installer script\n"
    "      --stub FILE      the stub to use (default: vok-sfx.exe next to this tool)\n"
    "      --exclude GLOB   leave out files and folders whose name matches\n"
    "  -q, --quiet          print nothing but errors\n"
    "  -h, --help           this text\n";

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The archive's 8-bit name is in the OEM code page; a name that does not
// survive the trip there and back also gets its Unicode form.
void setNames(FileEntry& entry, const std::string& name) {
  std::vector<char> oem(name.size() * 4 + 4);
  os::ansiToOem(name.c_str(), oem.data(), static_cast<int>(oem.size()));
  entry.name = oem.data();
  std::vector<char> back(oem.size() * 4 + 4);
  os::oemToAnsi(oem.data(), back.data(), static_cast<int>(back.size()));
  if (name != back.data()) {
    std::vector<WideChar> wide(name.size() + 2);
    if (os::ansiToWide(name.c_str(), wide.data(), static_cast<int>(wide.size())))
      entry.unicodeName.assign(wide.begin(), wide.begin() + std::char_traits<char16_t>::length(
                                                               reinterpret_cast<const char16_t*>(wide.data())));
  }
}

FileEntry entryFor(const SourceItem& item, std::vector<uint8_t> data) {
  FileEntry entry;
  setNames(entry, item.archivePath);
  entry.directory = item.directory;
  entry.attributes = item.attributes;
  entry.dosTime = item.dosTime;
  if (item.oddSecond || item.fraction != 0) {
    entry.modified.present = true;
    entry.modified.extraSecond = item.oddSecond;
    entry.modified.fraction = item.fraction;
    entry.modified.fractionBytes = item.fraction == 0 ? 0 : (item.fraction & 0xFFFF) == 0 ? 1
                                                          : (item.fraction & 0xFF) == 0    ? 2
                                                                                           : 3;
  }
  entry.data = std::move(data);
  return entry;
}

// Parses the options shared by both commands; returns -1 when parsing
// succeeded, else the exit code.
int parseOptions(const Arguments& arguments, bool sfx, PackOptions& options) {
  const char* help = sfx ? kSfxHelp : kAddHelp;
  for (size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= arguments.size()) {
        complain("%s needs a value", argument.c_str());
        return false;
      }
      out = arguments[++i];
      return true;
    };
    if (argument == "-h" || argument == "--help") {
      std::fputs(help, stdout);
      return 0;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "--exclude") {
      std::string pattern;
      if (!value(pattern)) return kExitFatal;
      options.excludes.push_back(pattern);
    } else if (!sfx && (argument == "-z" || argument == "--comment")) {
      if (!value(options.commentFile)) return kExitFatal;
    } else if (sfx && argument == "--script") {
      if (!value(options.commentFile)) return kExitFatal;
    } else if (sfx && argument == "--stub") {
      if (!value(options.stub)) return kExitFatal;
    } else if (argument.size() > 1 && argument[0] == '-') {
      complain("unknown option '%s' (see 'vok %s --help')", argument.c_str(), sfx ? "sfx" : "a");
      return kExitFatal;
    } else if (options.output.empty()) {
      options.output = argument;
    } else {
      options.inputs.push_back(argument);
    }
  }
  if (options.output.empty() || options.inputs.empty()) {
    std::fputs(help, stderr);
    return kExitFatal;
  }
  return -1;
}

std::string defaultStub() {
  if (const char* fromEnvironment = std::getenv("VOK_SFX_STUB")) return fromEnvironment;
  std::error_code code;
  fs::path self = fs::read_symlink("/proc/self/exe", code);
  const fs::path folder = code ? fs::current_path() : self.parent_path();
  for (const fs::path& candidate : {folder / "vok-sfx.exe", folder / ".." / "win64" / "vok-sfx.exe"})
    if (fs::exists(candidate, code)) return candidate.string();
  return "";
}

int pack(const Arguments& arguments, bool sfx) {
  PackOptions options;
  const int parsed = parseOptions(arguments, sfx, options);
  if (parsed >= 0) return parsed;

  std::vector<uint8_t> stubImage;
  if (sfx) {
    if (options.stub.empty()) options.stub = defaultStub();
    if (options.stub.empty() || !readWholeFile(options.stub, stubImage)) {
      complain("cannot read the stub %s (give one with --stub)", options.stub.empty() ? "vok-sfx.exe" : options.stub.c_str());
      return kExitOpenError;
    }
  }
  std::vector<uint8_t> comment;
  if (!options.commentFile.empty() && !readWholeFile(options.commentFile, comment)) {
    complain("cannot read %s", options.commentFile.c_str());
    return kExitOpenError;
  }
  std::vector<SourceItem> items;
  for (const std::string& input : options.inputs) {
    std::string error;
    if (!collectItems(input, options.excludes, items, error)) {
      complain("%s", error.c_str());
      return kExitOpenError;
    }
  }

  ArchiveWriter writer;
  writer.raw(stubImage);
  writer.marker();
  writer.mainBlock();
  if (!comment.empty()) writer.comment(std::string(comment.begin(), comment.end()));
  for (const SourceItem& item : items) {
    std::vector<uint8_t> data;
    if (!item.directory && !readWholeFile(item.diskPath, data)) {
      complain("cannot read %s", item.diskPath.c_str());
      return kExitOpenError;
    }
    writer.file(entryFor(item, std::move(data)));
    if (!options.quiet) std::printf("Adding %s\n", item.archivePath.c_str());
  }
  writer.endBlock();

  // Written under a temporary name and renamed at the end, so a failure
  // never leaves a half-written archive behind.
  const std::string temporary = options.output + ".partial";
  if (!writer.writeFile(temporary)) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    complain("cannot write %s", options.output.c_str());
    return kExitCannotCreate;
  }
  std::error_code code;
  fs::rename(temporary, options.output, code);
  if (code) {
    fs::remove(temporary, code);
    complain("cannot create %s", options.output.c_str());
    return kExitCannotCreate;
  }
  if (!options.quiet) std::printf("%s: %zu entries\n", options.output.c_str(), items.size());
  return kExitSuccess;
}

}  // namespace

int addCommand(const Arguments& arguments) { return pack(arguments, false); }
int sfxCommand(const Arguments& arguments) { return pack(arguments, true); }
