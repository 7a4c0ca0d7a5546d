/*
 * Implements the command-line front end. Log lines go to standard output and errors to standard
 * error with a "vok:" prefix, all escaped through terminalText. Each prompt first checks
 * haveTerminal and, without one, returns its refusing answer (false, or kReplaceNo), then reads a
 * line through readTerminalLine. A password given on the command line is used before any prompt.
 * Per-file extraction lines are built by formatNameLine and written unescaped when
 * isPlainTerminalText allows it.
 */
#include "cli/cli_front_end.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "cli/text_forms.h"
#include "common/memory.h"
#include "common/messages.h"

bool haveTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) && _isatty(_fileno(stderr));
#else
  return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
#endif
}

bool readTerminalLine(std::string& line, bool hidden) {
  line.clear();
#ifndef _WIN32
  termios saved{};
  // Echo is turned off only when the current settings could be read, so that exactly those
  // settings can be restored afterwards.
  const bool changeEcho = hidden && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (changeEcho) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed before the prompt, so it cannot become part of the
    // password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
#endif
  bool gotLine = false;
  for (;;) {
#ifdef _WIN32
    // _getch reads without echo and delivers Enter as '\r', which ends the hidden line here, while
    // getchar input ends at '\n'.
    const int c = hidden ? _getch() : std::getchar();
    if (hidden && c == '\r') {
      gotLine = true;
      break;
    }
#else
    const int c = std::getchar();
#endif
    if (c == EOF) break;
    if (c == '\n') {
      gotLine = true;
      break;
    }
    line += static_cast<char>(c);
  }
#ifndef _WIN32
  if (changeEcho) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
  // The user's Enter was not echoed, so the cursor is moved to the next line here.
  if (hidden) std::fputc('\n', stderr);
  // A final line cut off by EOF still counts; EOF on an empty line returns false, which every
  // prompt treats as a refusal.
  return gotLine || !line.empty();
}

const char* CliFrontEnd::messageText(int id) { return builtInMessage(id); }

void CliFrontEnd::logError(const char* line) {
  // Counted even for an empty line, which is not printed.
  errorLines++;
  if (line != nullptr && line[0] != 0) std::fprintf(stderr, "vok: %s\n", terminalText(line).c_str());
}

void CliFrontEnd::logLine(const char* line) {
  if (!quiet) std::printf("%s\n", terminalText(line).c_str());
}

void CliFrontEnd::logText(const char* text) {
  if (!quiet) std::printf("%s\n", terminalText(text, true).c_str());
}

namespace {

// What snprintf makes of `format` with `name` for its one "%s", assembled
// directly (a line per extracted file); any other format goes to snprintf.
// The length written, or -1 when snprintf fails.
int formatNameLine(char* line, size_t capacity, const char* format, const char* name) {
  // The direct path is taken only when the format's sole '%' is its "%s"; for example, "Extracting
  // %s" qualifies, but "%s 100%%" goes to snprintf.
  const char* conversion = std::strstr(format, "%s");
  if (conversion == nullptr || std::strchr(conversion + 2, '%') != nullptr ||
      std::memchr(format, '%', static_cast<size_t>(conversion - format)) != nullptr)
    return std::snprintf(line, capacity, format, name);
  size_t length = 0;
  const auto append = [&](const char* text, size_t size) {
    // One byte is kept for the terminator. With capacity 8, format "Ex %s" and name "abcdef", the
    // result is "Ex abcd" and the return value is 7: the truncated length, not the full length
    // snprintf would report.
    const size_t room = capacity - 1 - length;
    const size_t taken = size < room ? size : room;
    std::memcpy(line + length, text, taken);
    length += taken;
  };
  append(format, static_cast<size_t>(conversion - format));
  append(name, std::strlen(name));
  append(conversion + 2, std::strlen(conversion + 2));
  line[length] = 0;
  return static_cast<int>(length);
}

}  // namespace

bool CliFrontEnd::fileStart(const char* name, bool skip) {
  if (!quiet) {
    char line[kPathCapacity + 64];
    const int written = formatNameLine(line, sizeof(line), builtInMessage(skip ? kMsgSkipping : kMsgExtracting), name);
    // snprintf returns the length it wanted, which can exceed the buffer, so the length is clamped
    // to what is actually there.
    const size_t length = written < 0 ? 0 : std::min(static_cast<size_t>(written), sizeof(line) - 1);
    // Most names need no escapes: the line goes out as formatted.
    if (written >= 0 && isPlainTerminalText(line, length)) {
      std::fwrite(line, 1, length, stdout);
      std::fputc('\n', stdout);
    } else {
      std::printf("%s\n", terminalText(line).c_str());
    }
  }
  return true;
}

void CliFrontEnd::progress(uint64_t, uint64_t, uint64_t, uint64_t) {}

bool CliFrontEnd::askPassword(int purpose, const char* fileName, char* out, int capacity) {
  std::string answer = password;
  if (answer.empty()) {
    if (!haveTerminal()) return false;
    std::fprintf(stderr, purpose == kPasswordForHeaders ? "Password for the archive %s: " : "Password for %s: ",
                 terminalText(fileName).c_str());
    if (!readTerminalLine(answer, true)) return false;
  }
  // The answer plus its terminator must fit in `capacity`, so with capacity 128 at most 127
  // characters are accepted; an empty answer is refused.
  const bool fits = !answer.empty() && static_cast<int>(answer.size()) < capacity;
  if (fits) std::memcpy(out, answer.c_str(), answer.size() + 1);
  // The local copy is cleared whether or not it fit.
  wipeMemory(&answer[0], answer.size());
  return fits;
}

bool CliFrontEnd::askNextVolume(char* volumeName) {
  if (!haveTerminal()) return false;
  std::fprintf(stderr, "The next volume %s is required. Its path (empty to stop): ", terminalText(volumeName).c_str());
  std::string answer;
  if (!readTerminalLine(answer, false) || answer.empty()) return false;
  // Paths of kPathCapacity characters or more are refused rather than truncated.
  if (answer.size() >= static_cast<size_t>(kPathCapacity)) return false;
  std::memcpy(volumeName, answer.c_str(), answer.size() + 1);
  return true;
}

int CliFrontEnd::askReplace(char* name, uint32_t newSize, uint32_t) {
  if (assumeYes) return kReplaceYes;
  if (!haveTerminal()) return kReplaceNo;
  for (;;) {
    std::fprintf(stderr, "%s already exists. Replace it with the archived file (%u bytes)? [y]es, [n]o, [r]ename, [c]ancel: ",
                 terminalText(name).c_str(), newSize);
    std::string answer;
    // EOF counts as "no".
    if (!readTerminalLine(answer, false)) return kReplaceNo;
    // OR-ing with 0x20 folds ASCII capitals to lower case, so "Y" or "Yes" work; an empty answer
    // becomes 0 and the question is asked again.
    const char c = answer.empty() ? 0 : static_cast<char>(answer[0] | 0x20);
    if (c == 'y') return kReplaceYes;
    if (c == 'n') return kReplaceNo;
    if (c == 'c') return kReplaceCancel;
    if (c == 'r') {
      std::fprintf(stderr, "New name: ");
      std::string renamed;
      // An empty or overlong new name goes back to the full question.
      if (!readTerminalLine(renamed, false) || renamed.empty() || renamed.size() >= static_cast<size_t>(kPathCapacity))
        continue;
      std::memcpy(name, renamed.c_str(), renamed.size() + 1);
      return kReplaceRenamed;
    }
  }
}

bool CliFrontEnd::retryWrite(const char* text) {
  if (!haveTerminal()) return false;
  std::fprintf(stderr, "%s\nRetry? [y/n]: ", terminalText(text).c_str());
  std::string answer;
  // Only an answer starting with y or Y retries.
  return readTerminalLine(answer, false) && !answer.empty() && (answer[0] | 0x20) == 'y';
}
