// An open archive: finds the marker block (at the start of a plain archive or
// inside the installer's own executable), checks the main block and then
// reads block headers one at a time, keeping the records of the last blocks
// and the positions to step between them.
#pragma once

#include "archive/blocks.h"
#include "archive/disk_file.h"
#include "archive/extract_options.h"
#include "archive/item_data.h"
#include "common/dyn_array.h"
#include "common/types.h"
#include "crypt/aes_decryptor.h"
#include "unpack/unpack_io.h"

class HeaderBuffer;

// The marker is searched for in this many bytes after the first seven.
const int kMarkerScanSize = 0x80000 - 16;
// Highest header encryption version the reader understands.
const int kMaxEncryptionVersion = 36;

class ArchiveReader : public DiskFile {
 public:
  // `options` may be null: the reader then uses its own default copy. It
  // uses only the password (and keeps a typed header password there).
  explicit ArchiveReader(ExtractOptions* options = nullptr);
  ~ArchiveReader() override;

  // Opens and recognizes; reports "Cannot open %s" or "The archive is
  // either in unknown format or damaged" and returns false on failure.
  bool openArchive(const char* name, const WideChar* wideName);
  // Finds the marker, checks the main block, sets the archive flags and
  // looks for a comment sub-block; leaves the file at the first block after
  // the main block.
  bool recognize(bool allowDamaged);
  // recognize(true) on a newly opened volume; a volume that is not an
  // archive ends the process (code 2).
  void requireArchive();

  // Reads the header at the current position: the header bytes read, or 0
  // when there is none or it cannot be used.
  int readBlock();
  void skipBlock();
  // Reads blocks until one of `type` (0 when an end block or the end of the
  // archive comes first).
  int findBlock(int type);
  // Reads blocks until a sub-block named `name` (0 at an end block).
  int findSubBlock(const char* name);

  bool isDirectory() const { return fileBlock.isDirectory(); }
  bool isVolumeLabel() const { return fileBlock.hostSystem <= 2 && (fileBlock.attributes & 0x08) != 0; }
  // The extraction-time attribute rule: attributes of other systems become
  // plain folder or file attributes.
  void normalizeAttributes();

  // Sub-block data: unpacks the data area of the sub-block just read into
  // `out` (resized to its unpacked size) or, when `destFile` is given, into
  // that file. With neither, the data is unpacked only to check its CRC.
  bool readSubBlockData(DynArray<uint8_t>* out, DiskFile* destFile);
  // The archive comment (the installer's script): true when a non-empty
  // comment was read into `out`. Leaves the file position where it was.
  bool readComment(DynArray<uint8_t>& out);
  // Reads the comment from the "CMT" sub-block just read; its length in
  // `out`, 0 on failure. UTF-16 comments are converted to the ANSI code page.
  int decodeComment(DynArray<uint8_t>& out);

  AesDecryptor headerCipher;
  uint8_t headerSalt[8];
  ExtractOptions* options;
  ExtractOptions ownOptions;
  int blockType;
  BlockHeader lastHead;
  MainBlock mainBlock;
  FileBlock fileBlock;
  EndBlock endBlock;
  FileBlock subBlock;
  int64_t blockStart;
  int64_t nextBlockStart;
  bool solid;
  bool hasComment;
  bool encryptedHeaders;
  uint32_t sfxOffset;
  bool brokenHeader;
  uint16_t headerCrc;
  // The packed data of the current file block and of the sub-block just
  // read, as the data path takes them.
  ItemData fileData;
  ItemData subData;
  // The data path of sub-block data only.
  UnpackIO subDataChannel;

 private:
  bool findMarker();
  // Reports a header that cannot be used; readBlock then returns 0.
  int corruptHeader();
  // False when the fixed fields or the name lie outside the header read.
  bool parseFileBlock(HeaderBuffer& header, FileBlock& block, bool isSubBlock);
  void decodeFileName(FileBlock& block, const uint8_t* field, int fieldLength);
  void parseExtendedTime(HeaderBuffer& header, FileBlock& block);
  bool zeroTailBeforePosition();
};
