// Identifiers of every user-visible message, and the built-in English texts.
// The stub's string table carries the same texts under the same ids; the
// command-line tool and the tests use builtInMessage directly.
#pragma once

enum MessageId {
  kMsgSelectFolder = 100,
  kMsgExtracting = 101,
  kMsgSkipping = 102,
  kMsgUnexpectedEnd = 103,
  kMsgHeaderCorrupt = 104,
  kMsgNoMemory = 107,
  kMsgUnknownMethod = 108,
  kMsgCannotOpen = 109,
  kMsgCannotCreate = 110,
  kMsgCannotCreateFolder = 111,
  kMsgEncryptedCrcFailed = 112,
  kMsgCrcFailed = 113,
  kMsgPackedCrcFailed = 114,
  kMsgWrongPassword = 115,
  kMsgWriteError = 116,
  kMsgReadError = 117,
  kMsgCloseError = 118,
  kMsgVolumeAbsent = 119,
  kMsgUnknownFormat = 120,
  kMsgExtractingFrom = 121,
  kMsgNextVolume = 123,
  kMsgArchiveHeaderCorrupt = 124,
  kMsgClose = 125,
  kMsgError = 126,
  kMsgErrorsEncountered = 127,
  kMsgBytes = 128,
  kMsgModifiedOn = 129,
  kMsgFolderNotAccessible = 130,
  kMsgFilesNotCreated = 131,
  kMsgFilesCorrupt = 132,
  kMsgAllFiles = 133,
  kMsgDefaultText1 = 150,
  kMsgDefaultText2 = 151,
  kMsgDefaultText3 = 152,
  kMsgDefaultText4 = 153,
  kMsgDefaultText5 = 154,
  kMsgDefaultText6 = 155,
  // These ids have no built-in text: nothing is shown for them unless a
  // translation supplies one.
  kMsgSeekError = 516,
  kMsgSubBlockHeaderCorrupt = 1135,
  kMsgSubBlockUnknownMethod = 1136,
  kMsgSubBlockCrcFailed = 1137,
};

// The English text of a message id; an empty text for ids without one.
const char* builtInMessage(int id);
