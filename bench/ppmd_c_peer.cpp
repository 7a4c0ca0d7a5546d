#include "ppmd_c_peer.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The module is a CPython extension: loading it needs the few interpreter
// symbols it refers to at load time. Only its PPMd functions are called, and
// they use nothing of Python but its heap functions, which map to malloc.
extern "C" {
__attribute__((visibility("default"))) char _Py_NoneStruct[256];
__attribute__((visibility("default"))) void* PyObject_Malloc(size_t size) { return std::malloc(size); }
__attribute__((visibility("default"))) void PyObject_Free(void* pointer) { std::free(pointer); }
}

namespace {

const char* const kModulePaths[] = {
    "/usr/lib/python3/dist-packages/_ppmd.abi3.so",
};

struct StreamSource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

long readInto(void* buffer, int size, void* userData) {
  StreamSource* source = static_cast<StreamSource*>(userData);
  size_t n = source->size - source->position;
  if (n > size_t(size)) n = size_t(size);
  std::memcpy(buffer, source->data + source->position, n);
  source->position += n;
  return long(n);
}

}  // namespace

bool PpmdCPeer::load(const char** error) {
  for (const char* path : kModulePaths) {
    handle_ = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (handle_ != nullptr) break;
  }
  if (handle_ == nullptr) {
    *error = "python3-ppmd's _ppmd module not found";
    return false;
  }
  stateInit_ = reinterpret_cast<void (*)(void*, int, int)>(dlsym(handle_, "ppmd_state_init"));
  stateClose_ = reinterpret_cast<void (*)(void*)>(dlsym(handle_, "ppmd_state_close"));
  decompressInit_ = reinterpret_cast<void (*)(void*, void*, long (*)(void*, int, void*), void*)>(
      dlsym(handle_, "ppmd_decompress_init"));
  decodeSymbol_ = reinterpret_cast<int (*)(void*, void*)>(dlsym(handle_, "Ppmd7_DecodeSymbol"));
  if (!stateInit_ || !stateClose_ || !decompressInit_ || !decodeSymbol_) {
    *error = "python3-ppmd's _ppmd module lacks the expected functions";
    return false;
  }
  return true;
}

bool PpmdCPeer::decode(const uint8_t* stream, size_t streamSize, int order, uint32_t memorySize, uint8_t* output,
                       size_t outputSize) {
  // The module's structures are opaque here; generous zeroed blocks hold them.
  std::vector<uint64_t> model(1 << 15), rangeDecoder(1 << 8), reader(1 << 8);
  StreamSource source{stream, streamSize, 0};
  stateInit_(model.data(), order, int(memorySize));
  decompressInit_(rangeDecoder.data(), reader.data(), readInto, &source);
  bool ok = true;
  for (size_t i = 0; i < outputSize; i++) {
    const int symbol = decodeSymbol_(model.data(), rangeDecoder.data());
    if (symbol < 0) {
      ok = false;
      break;
    }
    output[i] = uint8_t(symbol);
  }
  stateClose_(model.data());
  return ok;
}
