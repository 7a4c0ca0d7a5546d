// One Install run: the walk over every archive of the options that turns
// file blocks into files and folders under the current folder, applies the
// security descriptors and streams that follow them, and moves on to the
// next volume where an archive continues.
#pragma once

#include "archive/extract_options.h"
#include "common/secrets.h"
#include "common/types.h"
#include "unpack/unpack_io.h"

class ArchiveReader;
class DecodedAhead;
class DiskFile;
class LzDecoder;
struct FileBlock;

class Extractor : public UnpackIO {
 public:
  // Creates the decoder with its window at once; out of memory ends the
  // process.
  Extractor();
  // Wipes the password.
  ~Extractor() override;

  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // The whole extraction; the outcome is in the error state, in
  // extractedCount and in the lines written to the front end. With the
  // command letter "T" every selected file is decoded and checked but
  // nothing is written (extractedCount then counts the files checked).
  void run(ExtractOptions& options);

  // The data path ran out of a split item's packed data.
  bool switchToNextVolume() override;

  // Folders whose creation was attempted and files whose output was
  // created, over the whole run.
  int extractedCount;
  // File blocks of the current archive that matched a mask.
  int matchedCount;
  // Every match in the current archive was exact.
  bool allMatchesExact;
  // The last file or folder block was extracted completely: the sub-blocks
  // that follow apply to destName.
  bool previousExtracted;
  // The last file block was decoded by a test run: the data of the
  // sub-blocks that follow is checked too.
  bool previousTested;
  // An authenticity block was met: the next file block ends the walk.
  bool signatureSeen;

  char archiveName[kPathCapacity];
  WideChar archiveNameW[kPathCapacity];
  // Typed once, it serves every following encrypted file of the run.
  char password[kPasswordCapacity];
  ScopedSecret passwordSecret{password, sizeof(password)};
  // The current file's destination, relative to the current folder; kept
  // for the sub-blocks after it.
  char destName[kPathCapacity];
  WideChar destNameW[kPathCapacity];
  // Files decoded ahead on another thread, offered to the walk; null (the
  // installer) decodes every file in the walk itself.
  DecodedAhead* decodedAhead;

 private:
  void walkArchive(ExtractOptions& options);
  bool processBlock(ExtractOptions& options, ArchiveReader& reader, int headerSize);
  void selectFile(ExtractOptions& options, const FileBlock& block, bool* matched, bool* exact);

  // What becomes of a file entry's data.
  enum DataUse {
    kPassOver,         // not read: the reader steps over it
    kWrite,            // decoded into the output file, checked, finished
    kTest,             // decoded and checked, nothing written
    kKeepSolidStream,  // decoded for the entries after it; no output, no check
  };

  // One file block (extract_file.cpp). Its steps follow in their order;
  // each is called once and defined inline there, so that the stub is no
  // larger than with one long function.
  bool extractFile(ExtractOptions& options, ArchiveReader& reader);
  // Matches the entry against the masks; false when none selects it.
  inline bool selectEntry(ExtractOptions& options, const FileBlock& block);
  // Notes whether the entry continues in the next volume and seeks to its
  // data.
  inline void goToData(ArchiveReader& reader);
  // The log line of the entry and, for an encrypted one without a password
  // yet, the prompt: false when the user cancelled either.
  inline bool startEntry(const FileBlock& block, const char* name8, bool skipping);
  inline void setDestination(const char* name8, const WideChar* nameW);
  // `wanted`: the entry is to be extracted (or tested) from this volume.
  inline DataUse chooseDataUse(ArchiveReader& reader, bool wanted, DiskFile& output, bool* replacing);
  // Runs the data through the decoder and gives the CRC verdict.
  inline void unpackEntry(ArchiveReader& reader, DataUse use, DiskFile& output, bool replacing, const char* name8);
  // Gives the output its final length before the first write.
  inline void presize(ArchiveReader& reader, DiskFile& output);
  // Time, attributes and, beside an existing file, its replacement.
  inline void finishOutput(const FileBlock& block, DiskFile& output, bool replacing);
  void extractFolder(ArchiveReader& reader);
  // Creates the output file; false when it was not (after the messages).
  // `replacing`: it was made beside an existing file, to be put in its
  // place once its CRC matched.
  bool createOutput(ArchiveReader& reader, DiskFile& outputFile, bool* replacing);
  // The destination's name in the form the system will be given can be
  // created as it stands.
  bool destinationUsable() const;
  void unpackData(ArchiveReader& reader);

  // The decoder of packed files (extractor_decoder.cpp).
  void createDecoder();
  void destroyDecoder();
  void decodeFile(int version, bool solid, uint64_t size);
  // The helper that decodes ahead starts on the reader's file at `position`
  // when the archive allows it, and stops.
  void startDecodingAhead(ArchiveReader& reader, int64_t position);
  void stopDecodingAhead();
  // Writes the entry's bytes when they were decoded ahead; false when the
  // decoder has to run.
  bool writeDecodedAhead(ArchiveReader& reader);

  // The run only decodes and checks every file.
  bool testRun;
  // The reader of the archive being walked, for the data path's volume
  // switch; null outside walkArchive.
  ArchiveReader* walkedReader;
  LzDecoder* decoder;
};
