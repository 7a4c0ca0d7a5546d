#include "frontend/sfx_script.h"

#include "common/memory.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "frontend/script_reader.h"
#include "os/os.h"

const char kTempFolderPrefix[] = "VokSFX";

namespace {

// Random bytes in a temporary folder's name (as hex digits), and names
// tried: a clash of 64 random bits means someone creates names as fast as
// this process, and gets nothing from it.
const int kTempFolderRandomBytes = 8;
const int kTempFolderTries = 4;

const int kFieldCount = 6;
// The TempMode question is cut to this many characters.
const int kQuestionLimit = 2048;

struct KeywordEntry {
  const char* word;
  ScriptKeyword keyword;
};

const KeywordEntry kKeywords[] = {
    {"Delete", kKeyDelete},     {"Text", kKeyText},         {"Title", kKeyTitle},
    {"Path", kKeyPath},         {"Silent", kKeySilent},     {"Overwrite", kKeyOverwrite},
    {"Setup", kKeySetup},       {"TempMode", kKeyTempMode}, {"License", kKeyLicense},
    {"Presetup", kKeyPresetup}, {"ExtSign", kKeyExtSign},   {"Shortcut", kKeyShortcut},
    {"SavePath", kKeySavePath},
};

// Appends a backslash unless the text is empty, already ends in one, or is
// full.
void addFinalBackslash(char* folder) {
  const int length = textLength(folder);
  if (length == 0 || length >= kPathCapacity - 1 || *lastCharOf(folder) == '\\') return;
  folder[length] = '\\';
  folder[length + 1] = 0;
}

}  // namespace

struct SfxScript::Buffers {
  char line[kScriptLineCapacity];
  char value[kScriptLineCapacity];
  char fields[kFieldCount][kScriptLineCapacity];
  char scratch[kScriptLineCapacity];
  bool hadEquals;
};

ScriptKeyword findKeyword(const char* keyword) {
  for (const KeywordEntry& entry : kKeywords)
    if (compareNoCase(keyword, entry.word) == 0) return entry.keyword;
  return kKeyNone;
}

void SfxScript::run(void* window, const char* text, ScriptPhase phase) {
  if (text == nullptr) return;
  Buffers* buffers = static_cast<Buffers*>(allocate(sizeof(Buffers)));
  if (buffers == nullptr) return;
  window_ = window;

  const char* position = text;
  bool truncated = false;
  while ((position = readLine(position, buffers->line, buffers->value, kScriptLineCapacity, &truncated,
                              &buffers->hadEquals, &host_)) != nullptr) {
    const char* field = buffers->value;
    for (int i = 0; i < kFieldCount; i++) field = nextField(field, buffers->fields[i], kScriptLineCapacity);
    const ScriptKeyword keyword = findKeyword(buffers->line);
    // A command that reads a block leaves the dispatch where it was: the
    // block's lines are read as lines of the script too.
    if (keyword != kKeyNone) execute(keyword, phase, *buffers, position);
  }
  release(buffers);
  window_ = nullptr;
}

void SfxScript::execute(ScriptKeyword keyword, ScriptPhase phase, Buffers& buffers, const char* next) {
  const char* value = buffers.value;
  switch (keyword) {
    case kKeyText:
      if (phase != kPhaseDialog) break;
      if (buffers.hadEquals) {
        appendHtmlText(value);
      } else {
        char* block = readTextBlock(next);
        if (block != nullptr) appendHtmlText(block);
        release(block);
      }
      break;
    case kKeyTitle:
      if (phase == kPhaseDialog) host_.setWindowTitle(window_, value);
      break;
    case kKeyPath:
      if (phase == kPhaseDialog) setPath(value);
      break;
    case kKeySilent:
      setSilent(value);
      break;
    case kKeyOverwrite:
      setOverwrite(value);
      break;
    case kKeyTempMode:
      if (phase == kPhasePrepare) {
        session_.tempMode = true;
        if (session_.silentMode == 0) session_.silentMode = 2;
      } else if (phase == kPhaseTemp) {
        prepareTempFolder(buffers);
      }
      break;
    case kKeyLicense:
      if (phase != kPhaseLicense) break;
      if (value[0] != 0) host_.setWindowTitle(window_, value);
      if (char* block = readTextBlock(next)) {
        release(session_.licenseText);
        session_.licenseText = block;
      }
      break;
    case kKeySavePath:
      if (phase == kPhasePrepare) session_.savePath = true;
      break;
    case kKeySetup:
      if (phase == kPhaseSetup) host_.runProgram(value, false);
      break;
    case kKeyPresetup:
      if (phase == kPhasePresetup) host_.runProgram(value, true);
      break;
    case kKeyDelete:
      if (phase == kPhaseDelete) host_.deleteMatching(value);
      break;
    case kKeyShortcut:
      if (phase == kPhaseShortcuts) {
        const char* fields[kFieldCount];
        for (int i = 0; i < kFieldCount; i++) fields[i] = buffers.fields[i];
        host_.createShortcut(fields);
      }
      break;
    case kKeyExtSign:
    case kKeyNone:
      break;
  }
}

void SfxScript::appendHtmlText(const char* piece) {
  const int current = session_.htmlText != nullptr ? textLength(session_.htmlText) : 0;
  const int pieceLength = textLength(piece);
  // Room for the piece, a "<br>" before the next one, and the NUL. A text
  // that would pass the int range is dropped like one that finds no memory.
  if (pieceLength > 0x7FFFFFFF - 5 - current) return;
  char* grown = static_cast<char*>(reallocate(session_.htmlText, static_cast<size_t>(current) + pieceLength + 5));
  if (grown == nullptr) return;
  session_.htmlText = grown;
  if (current == 0) {
    copyText(grown, piece);
  } else {
    copyText(grown + current, "<br>");
    copyText(grown + current + 4, piece);
  }
}

void SfxScript::setPath(const char* value) {
  if (*value == '"') value++;
  if (textLength(value) >= kPathCapacity) return;

  char path[kPathCapacity];
  if (value[0] == '.' && value[1] == '\\') {
    copyText(path, value + 2);
  } else if (value[0] == '\\' || (value[0] != 0 && value[1] == ':')) {
    copyText(path, value);
  } else {
    // A relative destination goes under the program files folder, when the
    // system names one.
    if (host_.programFilesFolder(path, kPathCapacity)) {
      path[kPathCapacity - 1] = 0;
      addFinalBackslash(path);
    } else {
      path[0] = 0;
    }
    if (textLength(path) + textLength(value) < kPathCapacity - 1) appendText(path, value);
  }
  const int length = textLength(path);
  if (length > 0 && path[length - 1] == '"') path[length - 1] = 0;

  copyText(session_.initialPath, path);
  if (session_.savePath) {
    host_.readSavedPath(path);
    path[kPathCapacity - 1] = 0;
  }
  host_.setDestination(window_, path);
  host_.addDestinationChoice(window_, session_.initialPath);
  if (equalText(path, session_.initialPath) != 0) host_.addDestinationChoice(window_, path);
}

void SfxScript::setSilent(const char* value) {
  if (session_.silentMode == 1) return;
  session_.silentMode = isDigit(value[0]) ? value[0] - '0' : 2;
}

void SfxScript::setOverwrite(const char* value) {
  switch (value[0]) {
    case '0':
      session_.overwriteAll = false;
      session_.skipExisting = false;
      break;
    case '1':
    case 0:
      session_.overwriteAll = true;
      session_.skipExisting = false;
      break;
    case '2':
      session_.overwriteAll = false;
      session_.skipExisting = true;
      break;
    default:
      break;
  }
}

void SfxScript::prepareTempFolder(Buffers& buffers) {
  // A new folder under a name nobody can tell in advance, created here by
  // this process: a folder someone else prepared under a predictable name
  // (with a link or a library planted beside Setup) is never used.
  char folder[kPathCapacity];
  if (!host_.tempFolder(folder, kPathCapacity)) folder[0] = 0;
  folder[kPathCapacity - 1] = 0;
  addFinalBackslash(folder);
  char name[kPathCapacity];
  name[0] = 0;
  for (int attempt = 0; attempt < kTempFolderTries; attempt++) {
    uint8_t random[kTempFolderRandomBytes];
    if (!os::randomBytes(random, sizeof(random))) break;
    char digits[2 * kTempFolderRandomBytes + 1];
    for (int i = 0; i < kTempFolderRandomBytes; i++) formatText(digits + 2 * i, "%02x", random[i]);
    if (textLength(folder) + textLength(kTempFolderPrefix) + textLength(digits) >= kPathCapacity) break;
    formatText(name, "%s%s%s", folder, kTempFolderPrefix, digits);
    if (host_.createNewFolder(name)) break;
    name[0] = 0;
  }
  // Without a folder of its own the installation cannot enter one and ends
  // with its warning.
  copyText(session_.tempFolder, name);
  host_.setDestination(window_, name);

  const char* value = buffers.value;
  if (value[0] == 0 || session_.silentSwitch) return;
  char* question = buffers.scratch;
  const char* caption = buffers.fields[1];
  const char* at = findText(value, '@');
  if (findText(value, ',') == nullptr && at != nullptr) {
    copyBounded(question, value, static_cast<int>(at - value));
    question[at - value] = 0;
    caption = at + 1;
  } else {
    copyText(question, buffers.fields[0]);
  }
  unescape(question);
  if (textLength(question) > kQuestionLimit) question[kQuestionLimit] = 0;
  if (!host_.askYesNo(window_, question, caption)) {
    session_.tempDeclined = true;
    session_.cancelState = 1;
    host_.endWindow(window_, 1);
  }
}
