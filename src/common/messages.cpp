/*
 * Gives the built-in English text of each message id, which error_state uses when no front end is
 * installed. The texts are printf-style formats: callers pass the argument each %s expects, and a
 * text without %s, such as the close error, takes none.
 */
#include "common/messages.h"

namespace {

// Pairs a message id with its built-in text.
struct BuiltInMessage {
  int id;
  const char* text;
};

// The table is searched in order, so if an id appeared twice the first entry would win. The
// kMsgDefaultText entries are HTML fragments.
const BuiltInMessage kMessages[] = {
    {kMsgSelectFolder, "Select destination folder"},
    {kMsgExtracting, "Extracting %s"},
    {kMsgSkipping, "Skipping %s"},
    {kMsgUnexpectedEnd, "Unexpected end of archive"},
    {kMsgHeaderCorrupt, "The file \"%s\" header is corrupt"},
    {kMsgNoMemory, "Not enough memory"},
    {kMsgUnknownMethod, "Unknown method in %s"},
    {kMsgCannotOpen, "Cannot open %s"},
    {kMsgCannotCreate, "Cannot create %s"},
    {kMsgCannotCreateFolder, "Cannot create folder %s"},
    {kMsgEncryptedCrcFailed, "CRC failed in the encrypted file %s (wrong password ?)"},
    {kMsgCrcFailed, "CRC failed in %s"},
    {kMsgPackedCrcFailed, "Packed data CRC failed in %s"},
    {kMsgWrongPassword, "Wrong password for %s"},
    {kMsgWriteError, "Write error in the file %s. Probably the disk is full"},
    {kMsgReadError, "Read error in the file %s"},
    {kMsgCloseError, "File close error"},
    {kMsgVolumeAbsent, "The required volume is absent"},
    {kMsgUnknownFormat, "The archive is either in unknown format or damaged"},
    {kMsgExtractingFrom, "Extracting from %s"},
    {kMsgNextVolume, "Next volume"},
    {kMsgArchiveHeaderCorrupt, "The archive header is corrupt"},
    {kMsgClose, "Close"},
    {kMsgError, "Error"},
    {kMsgErrorsEncountered,
     "Errors encountered while performing the operation\nLook at the information window for more details"},
    {kMsgBytes, "bytes"},
    {kMsgModifiedOn, "modified on"},
    {kMsgFolderNotAccessible, "folder is not accessible"},
    {kMsgFilesNotCreated,
     "Some files could not be created.\nPlease close all applications, reboot Windows and restart this installation"},
    {kMsgFilesCorrupt,
     "Some installation files are corrupt.\nPlease download a fresh copy and retry the installation"},
    {kMsgAllFiles, "All files"},
    {kMsgDefaultText1, "<ul><li>Press <b>Install</b> button to start extraction.</li><br><br>"},
    {kMsgDefaultText2, "<li>Use <b>Browse</b> button to select the destination"},
    {kMsgDefaultText3, "folder from the folders tree. It can be also entered"},
    {kMsgDefaultText4, "manually.</lI><br><br>"},
    {kMsgDefaultText5, "<lI>If the destination folder does not exist, it will be"},
    {kMsgDefaultText6, "created automatically before extraction.</lI></ul>"},
};

}  // namespace

const char* builtInMessage(int id) {
  for (const BuiltInMessage& message : kMessages)
    if (message.id == id) return message.text;
  // An unknown id returns an empty text, which formatMessage treats as nothing to write rather
  // than as an error.
  return "";
}
