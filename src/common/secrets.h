// Memory that holds a password or a key made from one. Its owner wipes it
// when done; until then it is linked here, because fail() ends the process
// without running destructors or returning to the owners: it wipes every
// linked region before the front end shows its last window (which may stay
// open for as long as the user likes).
#pragma once

#include "common/types.h"

// Plain data, so that a region can be a global that needs no constructor
// (the installer runs none). Zero-filled: not linked.
struct SecretRegion {
  void* memory;
  size_t size;
  SecretRegion* previous;
  SecretRegion* next;
};

// Links `region` for `size` bytes at `memory`; a region already linked is
// left as it is.
void holdSecret(SecretRegion* region, void* memory, size_t size);
// Unlinks `region` without touching its memory; one not linked is left
// alone.
void dropSecret(SecretRegion* region);
// Wipes the memory of every linked region; the regions stay linked.
void wipeSecrets();

// A region linked for the life of this object: a member beside the secret
// it covers, or a local.
class ScopedSecret {
 public:
  ScopedSecret(void* memory, size_t size) : region_() { holdSecret(&region_, memory, size); }
  ~ScopedSecret() { dropSecret(&region_); }

  ScopedSecret(const ScopedSecret&) = delete;
  ScopedSecret& operator=(const ScopedSecret&) = delete;

 private:
  SecretRegion region_;
};
