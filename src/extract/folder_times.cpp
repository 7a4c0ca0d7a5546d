#include "extract/folder_times.h"

#include "archive/time_conversion.h"
#include "extract/file_system.h"
#include "os/os.h"

namespace {

// The file time of a record that is given and set, or null.
const os::FileTime* usableTime(const TimeRecord* record, os::FileTime* storage) {
  if (record == nullptr || !record->isSet() || !toFileTime(*record, storage)) return nullptr;
  return storage;
}

}  // namespace

void setFolderTimes(const char* name, const TimeRecord* modified, const TimeRecord* created,
                    const TimeRecord* accessed) {
  if (!os::isNtFamily()) return;
  os::FileTime modifiedTime, createdTime, accessedTime;
  const os::FileTime* modifiedValue = usableTime(modified, &modifiedTime);
  const os::FileTime* createdValue = usableTime(created, &createdTime);
  const os::FileTime* accessedValue = usableTime(accessed, &accessedTime);
  // A read-only folder cannot be opened for writing its times.
  const uint32_t attributes = getAttributes(name, nullptr);
  const bool readOnly = attributes != os::kNoAttributes && (attributes & os::kAttributeReadOnly) != 0;
  if (readOnly) setAttributes(name, nullptr, 0);
  os::setFolderFileTimes(name, createdValue, accessedValue, modifiedValue);
  if (readOnly) setAttributes(name, nullptr, attributes);
}
