/*
 * Forwards each PackedSource request to the archive reader the item was opened on.
 */
#include "archive/item_data.h"

#include "archive/archive_reader.h"

bool ItemData::sourceOpen() { return reader_.isOpen(); }

int ItemData::readPackedBytes(uint8_t* buffer, int count) { return reader_.read(buffer, count); }

int64_t ItemData::itemStart() { return reader_.blockStart; }
