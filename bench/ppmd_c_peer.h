// The C decoder inside Debian's python3-ppmd (its Ppmd7Decoder's core),
// called directly: the Python object decodes one symbol per Python-level
// call, which would time the interpreter rather than the model.
#pragma once

#include <cstddef>
#include <cstdint>

class PpmdCPeer {
 public:
  // Loads the module's shared object; false (with `error` set) when the
  // package is missing or its entry points differ.
  bool load(const char** error);
  // Decodes `outputSize` bytes of a 7z PPMd stream of `order` and an arena
  // of `memorySize` bytes; false on a damaged stream.
  bool decode(const uint8_t* stream, size_t streamSize, int order, uint32_t memorySize, uint8_t* output,
              size_t outputSize);

 private:
  void* handle_ = nullptr;
  void (*stateInit_)(void*, int, int) = nullptr;
  void (*stateClose_)(void*) = nullptr;
  void (*decompressInit_)(void*, void*, long (*)(void*, int, void*), void*) = nullptr;
  int (*decodeSymbol_)(void*, void*) = nullptr;
};
