// The installer's main routine.
#include <windows.h>

#include "common/error_state.h"

int sfxMain() {
  errorState().reset();
  return errorState().code();
}
