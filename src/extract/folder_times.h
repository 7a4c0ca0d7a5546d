// Times of extracted folders.
#pragma once

#include "archive/time_record.h"

// Gives a folder (by its 8-bit name) the times that are given and set; a null
// or unset time stays as it is. Only on the NT family; a read-only folder is
// made writable for the moment and gets its attributes back whatever
// happens. Failures are ignored.
void setFolderTimes(const char* name, const TimeRecord* modified, const TimeRecord* created,
                    const TimeRecord* accessed);
