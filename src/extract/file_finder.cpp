#include "extract/file_finder.h"

#include "archive/time_conversion.h"
#include "common/memory.h"
#include "common/path_names.h"
#include "common/strings.h"

namespace {

// The masks of one search in the forms it needs.
struct SearchMasks {
  const char* mask;
  const WideChar* maskW;
};

// Appends `name` to `folder` in `out` (kPathCapacity units), cutting what
// does not fit.
template <typename Char>
void joinName(Char* out, const Char* folder, const Char* name) {
  int length = 0;
  for (; folder[length] != 0 && length < kPathCapacity - 1; length++) out[length] = folder[length];
  for (; *name != 0 && length < kPathCapacity - 1; name++) out[length++] = *name;
  out[length] = 0;
}

// Fills `found` from one entry, naming it after the folder part of the mask
// the search used.
void describe(const SearchMasks& masks, const os::FindData& data, FoundFile* found) {
  if (data.wide) {
    WideChar folderW[kPathCapacity];
    folderOfW(masks.maskW, folderW);
    joinName(found->nameW, folderW, data.nameW);
    if (!os::wideToAnsi(found->nameW, found->name, kPathCapacity)) found->name[0] = 0;
    if (!os::wideToAnsi(data.shortNameW, found->shortName, sizeof(found->shortName))) found->shortName[0] = 0;
  } else {
    char folder[kPathCapacity];
    folderOf(masks.mask, folder);
    joinName(found->name, folder, data.name);
    if (!os::ansiToWide(found->name, found->nameW, kPathCapacity)) found->nameW[0] = 0;
    copyTextMax(found->shortName, data.shortName, sizeof(found->shortName));
  }
  found->size = data.size;
  found->attributes = data.attributes;
  found->rawCreated = data.created;
  found->rawAccessed = data.accessed;
  found->rawModified = data.modified;
  fromFileTime(found->modified, data.modified);
  fromFileTime(found->created, data.created);
  fromFileTime(found->accessed, data.accessed);
  found->dosTime = found->modified.isSet() ? found->modified.dosTimeOf() : 0;
  found->isFolder = (data.attributes & os::kAttributeFolder) != 0;
  if (isPlainAscii(found->name)) found->nameW[0] = 0;
}

// The masks a search starts with: the 16-bit one on the NT family, made from
// the 8-bit one when it is empty; else the 8-bit one, made from the 16-bit
// one when it is empty. `mask` and `maskW` are the buffers for the
// conversions.
SearchMasks chooseMasks(const char* name, const WideChar* nameW, char* mask, WideChar* maskW) {
  SearchMasks masks;
  const char* narrow = name != nullptr ? name : "";
  const bool haveWide = nameW != nullptr && nameW[0] != 0;
  if (os::isNtFamily()) {
    if (!haveWide && !os::ansiToWide(narrow, maskW, kPathCapacity)) maskW[0] = 0;
    masks.maskW = haveWide ? nameW : maskW;
    masks.mask = narrow;
  } else {
    if (narrow[0] == 0 && haveWide && !os::wideToAnsi(nameW, mask, kPathCapacity)) mask[0] = 0;
    masks.mask = narrow[0] != 0 || !haveWide ? narrow : mask;
    masks.maskW = nullptr;
  }
  return masks;
}

// The first lookup of a search. A missing file or folder ends it quietly;
// other failures set `searchFailed`.
os::FindHandle lookupFirst(const SearchMasks& masks, FoundFile* found) {
  os::FindData* data = static_cast<os::FindData*>(allocate(sizeof(os::FindData)));
  if (data == nullptr) {
    found->searchFailed = true;
    return os::kInvalidFind;
  }
  const os::FindHandle search = os::findFirst(masks.mask, masks.maskW, data);
  if (search == os::kInvalidFind) {
    const bool quiet = os::lastErrorIsNotFound() || (masks.maskW != nullptr && os::lastErrorIsNoMoreFiles());
    if (!quiet) found->searchFailed = true;
  } else {
    describe(masks, *data, found);
  }
  release(data);
  return search;
}

// The next lookup; false when the listing ended or failed.
bool lookupNext(os::FindHandle search, const SearchMasks& masks, FoundFile* found) {
  os::FindData* data = static_cast<os::FindData*>(allocate(sizeof(os::FindData)));
  if (data == nullptr) {
    found->searchFailed = true;
    return false;
  }
  const bool ok = os::findNext(search, data);
  if (ok) describe(masks, *data, found);
  else if (!os::lastErrorIsNoMoreFiles()) found->searchFailed = true;
  release(data);
  return ok;
}

bool isDotEntry(const char* name) {
  const char* last = nameOf(name);
  return last[0] == '.' && (last[1] == 0 || (last[1] == '.' && last[2] == 0));
}

}  // namespace

bool findOne(const char* name, const WideChar* nameW, FoundFile* found) {
  found->searchFailed = false;
  if (hasWildcards(name, nameW)) return false;
  char mask[kPathCapacity];
  WideChar maskW[kPathCapacity];
  const SearchMasks masks = chooseMasks(name, nameW, mask, maskW);
  const os::FindHandle search = lookupFirst(masks, found);
  if (search == os::kInvalidFind) return false;
  os::findClose(search);
  return true;
}

FileFinder::FileFinder() : first_(true), finished_(false), searchHandle_(os::kInvalidFind) {
  mask_[0] = 0;
  maskW_[0] = 0;
}

FileFinder::~FileFinder() { closeSearch(); }

void FileFinder::closeSearch() {
  if (searchHandle_ != os::kInvalidFind) os::findClose(searchHandle_);
  searchHandle_ = os::kInvalidFind;
}

void FileFinder::setMask(const char* mask, const WideChar* maskW) {
  closeSearch();
  copyTextMax(mask_, mask != nullptr ? mask : "", kPathCapacity);
  if (maskW != nullptr && maskW[0] != 0) {
    copyTextMax(maskW_, maskW, kPathCapacity);
  } else if (!os::ansiToWide(mask_, maskW_, kPathCapacity)) {
    maskW_[0] = 0;
  }
  first_ = true;
  finished_ = false;
}

bool FileFinder::next(FoundFile* found) {
  found->searchFailed = false;
  if (mask_[0] == 0 || finished_) return false;
  char mask[kPathCapacity];
  WideChar maskW[kPathCapacity];
  const SearchMasks masks = chooseMasks(mask_, maskW_, mask, maskW);
  for (;;) {
    bool ok;
    if (searchHandle_ == os::kInvalidFind) {
      searchHandle_ = lookupFirst(masks, found);
      ok = searchHandle_ != os::kInvalidFind;
    } else {
      ok = lookupNext(searchHandle_, masks, found);
    }
    if (!ok) {
      closeSearch();
      finished_ = true;
      return false;
    }
    if (!isDotEntry(found->name)) break;
  }
  first_ = false;
  return true;
}
