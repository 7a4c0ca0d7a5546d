// Moving an open archive on to its next volume: the packed-data check of the
// part just read, finding and opening the next volume (asking the user when
// it is missing), and positioning the reader and the data path at the
// continuation of the same item.
#pragma once

class ArchiveReader;
class UnpackIO;

// True when the next volume is open and positioned; false when it could not
// be found, with the reader re-opened on the previous volume at its previous
// position. `io`, when given, is the data path of the item that continues.
bool switchToNextVolume(ArchiveReader& reader, UnpackIO* io);
