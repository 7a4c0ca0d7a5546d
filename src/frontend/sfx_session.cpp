/*
 * Helpers for the shared installer record: zero-filling it, freeing the two script texts and
 * nulling their pointers, and overwriting the whole password buffer.
 */
#include "frontend/sfx_session.h"

#include "common/memory.h"

void resetSession(SfxSession& session) { fillMemory(&session, 0, sizeof(session)); }

void releaseScriptTexts(SfxSession& session) {
  release(session.htmlText);
  session.htmlText = nullptr;
  release(session.licenseText);
  session.licenseText = nullptr;
}

void wipePassword(SfxSession& session) { wipeMemory(session.password, sizeof(session.password)); }
