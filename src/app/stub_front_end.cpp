#include "app/stub_front_end.h"

#include <windows.h>

#include "common/messages.h"

const char* StubFrontEnd::messageText(int id) { return builtInMessage(id); }

bool StubFrontEnd::retryWrite(const char* text) {
  const DWORD lastError = GetLastError();
  const int answer = MessageBoxA(nullptr, text, builtInMessage(kMsgError), MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  SetLastError(lastError);
  return answer == IDRETRY;
}
