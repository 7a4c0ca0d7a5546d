// Conversions between TimeRecord (local calendar time with a fraction) and
// the system's file times (UTC).
#pragma once

#include "archive/time_record.h"
#include "os/os.h"

// Fills every field of `record` from a file time: the local calendar time, the
// day of the week and of the year, and the part below the second. A time the
// system cannot convert leaves the record not set.
void fromFileTime(TimeRecord& record, os::FileTime time);
// The file time of `record`: its calendar fields as local time plus its
// fraction. False when the fields are no valid date and time (a record that
// is not set among them).
bool toFileTime(const TimeRecord& record, os::FileTime* time);
