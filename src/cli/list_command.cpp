// vok l: lists an archive or an installer.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "cli/archive_options.h"
#include "cli/cli_front_end.h"
#include "cli/commands.h"
#include "cli/text_forms.h"
#include "common/error_state.h"
#include "common/messages.h"

namespace {

// Keeps the fields of each file block after the reader moves on, so the listing can be printed
// once the walk has finished.
struct Entry {
  std::string name;
  uint64_t size;
  uint64_t packedSize;
  TimeRecord modified;
  uint32_t attributes;
  uint32_t crc;
  int method;
  int unpackVersion;
  uint16_t flags;
  bool directory;
};

// This text is handed to parseArchiveOptions together with the command name "l".
const char* kListHelp =
    "usage: vok l [options] ARCHIVE\n"
    "Lists the files of an archive or of an installer made from one.\n\n"
    "  -pPASS, --password=PASS  password for encrypted headers\n"
    "  -p, --password           ask for the password (on a terminal, else one line from standard input)\n"
    "      --json               print the listing as JSON\n"
    "  -h, --help               this text\n";

std::string timeText(const TimeRecord& time) {
  // An unset time prints as an empty field in text and as null in JSON.
  if (!time.isSet()) return "";
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  std::string result = text;
  if (time.fraction != 0) {
    // The fraction is printed as seven digits, so 1234567 gives ".1234567". A zero fraction is
    // left off.
    std::snprintf(text, sizeof(text), ".%07u", time.fraction);
    result += text;
  }
  return result;
}

std::string methodText(const Entry& entry) {
  if (entry.method == kMethodStored) return "stored";
  char text[32];
  // Methods are counted from kMethodStored. For example, kMethodStored+3 with unpack version 29
  // prints "m3/v29".
  std::snprintf(text, sizeof(text), "m%d/v%d", entry.method - kMethodStored, entry.unpackVersion);
  return text;
}

std::string flagText(const Entry& entry) {
  std::string flags;
  if (entry.flags & kFileEncrypted) flags += 'E';
  if (entry.flags & kFileSolid) flags += 'S';
  // "<" marks a file continued from the previous volume and ">" one continued in the next. "-"
  // stands for no flags at all.
  if (entry.flags & kFileSplitBefore) flags += '<';
  if (entry.flags & kFileSplitAfter) flags += '>';
  return flags.empty() ? "-" : flags;
}

void printText(const ArchiveReader& reader, const std::string& archive, const std::string& comment,
               const std::vector<Entry>& entries) {
  std::printf("Archive: %s\n", terminalText(archive).c_str());
  std::string traits;
  // A nonzero sfxOffset means the archive lies inside an installer, starting at that offset.
  if (reader.sfxOffset != 0) traits += " installer (archive at offset " + std::to_string(reader.sfxOffset) + ")";
  if (reader.solid) traits += " solid";
  if (reader.encryptedHeaders) traits += " encrypted-headers";
  if (reader.mainBlock.flags & kMainNewNumbering) traits += " volumes";
  if (!traits.empty()) std::printf("Kind:%s\n", traits.c_str());
  if (!comment.empty())
    std::printf("Comment:\n%s%s", terminalText(comment, true).c_str(), comment.back() == '\n' ? "" : "\n");
  std::printf("\n%-19s %-8s %12s %12s %-8s %-5s %s\n", "Modified", "Attr", "Size", "Packed", "Method", "Flags",
              "Name");
  uint64_t totalSize = 0, totalPacked = 0;
  for (const Entry& entry : entries) {
    char attributes[16];
    std::snprintf(attributes, sizeof(attributes), "%08" PRIX32, entry.attributes);
    // "%-19.19s" cuts the time to 19 characters, so the text listing never shows the fraction
    // while the JSON listing does. Folders get a trailing "\".
    std::printf("%-19.19s %-8s %12" PRIu64 " %12" PRIu64 " %-8s %-5s %s%s\n", timeText(entry.modified).c_str(),
                attributes, entry.size, entry.packedSize, methodText(entry).c_str(), flagText(entry).c_str(),
                terminalText(entry.name).c_str(), entry.directory ? "\\" : "");
    totalSize += entry.size;
    totalPacked += entry.packedSize;
  }
  // The totals add up every entry's full unpacked and packed sizes, folders included.
  std::printf("%-28s %12" PRIu64 " %12" PRIu64 " %zu entries\n", "", totalSize, totalPacked, entries.size());
}

void printJson(const ArchiveReader& reader, const std::string& archive, const std::string& comment,
               const std::vector<Entry>& entries) {
  // The archive name and the comment are converted from the narrow form to UTF-8 before quoting.
  // Entry names come from displayName, called with the json flag set.
  std::printf("{\n  \"archive\": %s,\n", jsonString(utf8FromAnsi(archive)).c_str());
  std::printf("  \"sfxOffset\": %u,\n  \"solid\": %s,\n  \"encryptedHeaders\": %s,\n  \"volumes\": %s,\n",
              reader.sfxOffset, reader.solid ? "true" : "false", reader.encryptedHeaders ? "true" : "false",
              (reader.mainBlock.flags & kMainNewNumbering) ? "true" : "false");
  std::printf("  \"comment\": %s,\n  \"entries\": [", comment.empty() ? "null" : jsonString(utf8FromAnsi(comment)).c_str());
  for (size_t i = 0; i < entries.size(); i++) {
    const Entry& e = entries[i];
    std::printf(
        "%s\n    {\"name\": %s, \"directory\": %s, \"size\": %" PRIu64 ", \"packedSize\": %" PRIu64
        ", \"modified\": %s, \"attributes\": %" PRIu32 ", \"crc\": \"%08" PRIx32
        "\", \"method\": %d, \"unpackVersion\": %d, \"encrypted\": %s, \"solid\": %s, \"splitBefore\": %s, "
        "\"splitAfter\": %s}",
        i == 0 ? "" : ",", jsonString(e.name).c_str(), e.directory ? "true" : "false", e.size, e.packedSize,
        e.modified.isSet() ? jsonString(timeText(e.modified)).c_str() : "null", e.attributes, e.crc, e.method,
        e.unpackVersion, (e.flags & kFileEncrypted) ? "true" : "false", (e.flags & kFileSolid) ? "true" : "false",
        (e.flags & kFileSplitBefore) ? "true" : "false", (e.flags & kFileSplitAfter) ? "true" : "false");
  }
  // When there are no entries, the array closes at once as "[]".
  std::printf("%s]\n}\n", entries.empty() ? "" : "\n  ");
}

}  // namespace

int listCommand(const Arguments& arguments) {
  ArchiveOptions given;
  // Only the password and JSON options are accepted. A result of zero or more is the finished
  // command's exit code.
  const int parsed = parseArchiveOptions(arguments, kOptionPassword | kOptionJson, "l", kListHelp, given);
  if (parsed >= 0) return parsed;
  const bool json = given.json;
  const std::string& archive = given.archive;
  CliFrontEnd ui;
  takePassword(given.password, ui.password);
  HeldPassword heldPassword(ui.password);

  setFrontEnd(&ui);
  errorState().reset();
  ExtractOptions options;
  // The password is copied only when it fits with its terminator; otherwise options.password stays
  // as constructed.
  if (ui.password.size() < sizeof(options.password))
    std::memcpy(options.password, ui.password.c_str(), ui.password.size() + 1);
  ArchiveReader reader(&options);
  if (!reader.open(archive.c_str(), nullptr, false, false)) {
    reportOpenFailure(archive.c_str());
    errorState().setCode(kExitOpenError);
    return errorState().code();
  }
  // If recognize failed without setting an error code, the failure is reported as an unknown
  // format. Otherwise the code it set is kept.
  if (!reader.recognize(true)) {
    if (errorState().code() == 0) {
      reportError(kMsgUnknownFormat);
      errorState().setCode(kExitFatal);
    }
    return errorState().code();
  }

  std::string comment;
  DynArray<uint8_t> commentBytes;
  // A missing comment leaves `comment` empty, which prints no Comment section and null in JSON.
  if (reader.readComment(commentBytes))
    comment.assign(reinterpret_cast<const char*>(commentBytes.data()), commentBytes.size());

  std::vector<Entry> entries;
  // The walk stops when the reader closes, when readBlock returns zero or less, or at the end
  // block.
  while (reader.isOpen() && reader.readBlock() > 0) {
    if (reader.blockType == kBlockFile) {
      const FileBlock& block = reader.fileBlock;
      Entry entry;
      // The Unicode name is passed only when the block's flag says it carries one.
      entry.name = displayName(block.fileName, (block.flags & kFileUnicodeName) ? block.fileNameW : nullptr, json);
      entry.size = block.fullUnpackedSize;
      entry.packedSize = block.fullPackedSize;
      entry.modified = block.modified;
      entry.attributes = block.attributes;
      entry.crc = block.dataCrc;
      entry.method = block.method;
      entry.unpackVersion = block.unpackVersion;
      entry.flags = block.flags;
      entry.directory = block.isDirectory();
      entries.push_back(entry);
    } else if (reader.blockType == kBlockEnd) {
      break;
    }
    // Every block is skipped after it is read, file blocks included, so no packed data is read or
    // decoded.
    reader.skipBlock();
  }
  if (json) printJson(reader, archive, comment, entries);
  else printText(reader, archive, comment, entries);
  // Errors raised during the walk still reach the exit code, even though the listing has been
  // printed.
  return errorState().code();
}
