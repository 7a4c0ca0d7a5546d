// The interface through which the core (archive reader, decoders,
// extraction) talks to whoever runs it: the installer window, the
// command-line tool or a test. The core calls only these hooks.
#pragma once

#include "common/types.h"

enum PasswordPurpose {
  kPasswordForFile = 1,
  kPasswordForHeaders = 2,
};

// Answers of the replace prompt.
enum ReplaceAnswer {
  kReplaceYes = 'Y',
  kReplaceNo = 'N',
  kReplaceRenamed = 'R',
  kReplaceCancel = 'C',
};

class FrontEnd {
 public:
  virtual ~FrontEnd() {}

  // The text of a message id, translated where the front end translates;
  // empty when the id has none.
  virtual const char* messageText(int id) = 0;
  // Appends an error line and counts it; null only counts.
  virtual void logError(const char* line) = 0;
  // Appends a normal line.
  virtual void logLine(const char* line) = 0;
  // Appends a text that the core formatted itself.
  virtual void logText(const char* text) = 0;
  // A file starts ("Extracting"/"Skipping"); false once a stop was requested.
  virtual bool fileStart(const char* name, bool skip) = 0;
  virtual void progress(uint64_t archiveTotal, uint64_t archivePosition, uint64_t fileSize,
                        uint64_t fileWritten) = 0;
  // Dispatches at most one waiting window message.
  virtual void pumpOne() = 0;
  // The user asked to stop (or the run is over).
  virtual bool stopRequested() = 0;
  // Fills `password` (capacity bytes including the NUL); true when it holds
  // a non-empty password.
  virtual bool askPassword(int purpose, const char* fileName, char* password, int capacity) = 0;
  // The next volume's name, editable in place (kPathCapacity); true on OK.
  virtual bool askNextVolume(char* volumeName) = 0;
  // What to do with an existing file; on kReplaceRenamed `name` holds the
  // new name.
  virtual int askReplace(char* name, uint32_t newSize, uint32_t newDosTime) = 0;
  // A write failed: true to retry.
  virtual bool retryWrite(const char* text) = 0;
  // The process is about to end after a fatal error: let the user see the
  // log first.
  virtual void finishAndWait() = 0;
};

// The front end in charge; null until one installs itself, and then the core
// reports nothing and asks nothing.
FrontEnd* frontEnd();
void setFrontEnd(FrontEnd* frontEnd);
