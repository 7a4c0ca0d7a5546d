/*
 * Reads the script text where it lies. readLine steps from line to line and splits keyword from
 * value. nextField walks a value field by field. readTextBlock gathers lines through readLine into
 * a new buffer. Each reader returns the position for the next call, and callers loop until they
 * get null.
 */
#include "frontend/script_reader.h"

#include "common/memory.h"
#include "common/strings.h"
#include "frontend/script_host.h"

namespace {

// Room kept free at the end of a block for the line break after its last
// line and the terminating NUL.
const int kTextBlockLimit = kTextBlockCapacity - 5;

}  // namespace

const char* readLine(const char* source, char* line, char* value, int capacity, bool* truncated,
                     bool* hadEquals, ScriptHost* host) {
  *truncated = false;
  *hadEquals = false;
  line[0] = 0;
  if (value != nullptr) value[0] = 0;
  if (source == nullptr || *source == 0) return nullptr;

  const char* next = source;
  int length = 0;
  while (*next != 0 && *next != '\n' && *next != '\r') {
    if (length == capacity - 1) {
      *truncated = true;
      break;
    }
    line[length++] = *next++;
  }
  line[length] = 0;
  if (!*truncated) {
    if (*next == '\n') {
      next++;
    } else if (*next == '\r') {
      next++;
      if (*next != 0) next++;
    }
  }

  if (value == nullptr) return next;
  char* equals = const_cast<char*>(findText(line, '='));
  if (equals == nullptr) return next;
  *hadEquals = true;
  *equals = 0;
  const char* raw = equals + 1;
  if (host == nullptr || !host->expandEnvironment(raw, value, capacity)) copyText(value, raw);
  // The raw value comes from line, which is shorter than capacity, so it fits even when it is
  // copied unexpanded.
  value[capacity - 1] = 0;
  return next;
}

const char* nextField(const char* source, char* field, int capacity) {
  field[0] = 0;
  if (source == nullptr || *source == 0) return nullptr;

  const char* p = source;
  // A quote pair followed by a comma or the end is an empty field. It is tested first; otherwise
  // the loop would take the pair as an escaped quote and copy one quote into the field.
  if (p[0] == '"' && p[1] == '"' && (p[2] == ',' || p[2] == 0)) {
    p += 2;
  } else {
    int length = 0;
    bool quoted = false;
    while (*p != 0) {
      char character = *p;
      // Example: a""b gives a"b. The pair is skipped whole, and one quote is copied by the step
      // below.
      if (character == '"' && p[1] == '"') {
        p += 2;
      } else if (character == '"' && quoted) {
        quoted = false;
        p++;
        continue;
      } else if (character == '"' && findText(p + 1, '"') != nullptr) {
        quoted = true;
        p++;
        continue;
      } else if (character == ',' && !quoted) {
        break;
      } else {
        p++;
      }
      if (length < capacity - 1) field[length++] = character;
    }
    field[length] = 0;
  }
  if (*p != ',') return nullptr;
  p++;
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

char* readTextBlock(const char* source) {
  char* text = static_cast<char*>(allocate(kTextBlockCapacity));
  if (text == nullptr) return nullptr;
  text[0] = 0;
  int length = 0;
  bool brokeLastLine = false;  // a CR LF follows the last line collected

  char line[kScriptLineCapacity];
  bool truncated = false;
  bool hadEquals = false;
  const char* position = source;
  while ((position = readLine(position, line, nullptr, kScriptLineCapacity, &truncated, &hadEquals,
                              nullptr)) != nullptr) {
    // The "{" line is skipped only while nothing has been collected, so a later "{" line stays in
    // the text.
    if (length == 0 && line[0] == '{') continue;
    if (line[0] == '}') break;
    const int lineLength = textLength(line);
    // After a CR LF, this check allows length plus lineLength up to kTextBlockCapacity - 3. The
    // new CR LF and the NUL then end exactly at the buffer's end.
    if (lineLength + length - (brokeLastLine ? 2 : 0) > kTextBlockLimit) break;
    const int lineStart = length;
    copyMemory(text + length, line, lineLength + 1);
    length += lineLength;
    while (length > lineStart && text[length - 1] == ' ') length--;
    brokeLastLine = !truncated;
    if (brokeLastLine) {
      text[length++] = '\r';
      text[length++] = '\n';
    }
    text[length] = 0;
  }
  return text;
}

void unescape(char* text) {
  char* out = text;
  for (const char* in = text; *in != 0; in++) {
    // Only these two escapes are taken; any other backslash is copied unchanged.
    if (in[0] == '\\' && (in[1] == '\\' || in[1] == 'n')) {
      *out++ = in[1] == 'n' ? '\n' : '\\';
      in++;
    } else {
      *out++ = *in;
    }
  }
  *out = 0;
}
