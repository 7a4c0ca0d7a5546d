/*
 * Keeps every held region in a doubly linked list headed by the newest, so dropSecret can unlink
 * any region directly and wipeSecrets reaches all of them.
 */
#include "common/secrets.h"

#include "common/memory.h"

namespace {

// The most recently linked region; each links to the one before.
SecretRegion* newest = nullptr;

}  // namespace

void holdSecret(SecretRegion* region, void* memory, size_t size) {
  // A non-null memory pointer is what marks a region as linked; inserting one twice would set its
  // next to itself and loop the list.
  if (region->memory != nullptr) return;
  region->memory = memory;
  region->size = size;
  region->previous = nullptr;
  region->next = newest;
  if (newest != nullptr) newest->previous = region;
  newest = region;
}

void dropSecret(SecretRegion* region) {
  if (region->memory == nullptr) return;
  // Only the newest region has no previous, so removing it moves the head on.
  if (region->previous != nullptr) region->previous->next = region->next;
  else newest = region->next;
  if (region->next != nullptr) region->next->previous = region->previous;
  region->memory = nullptr;
  region->previous = nullptr;
  region->next = nullptr;
}

void wipeSecrets() {
  for (SecretRegion* region = newest; region != nullptr; region = region->next)
    wipeMemory(region->memory, region->size);
}
