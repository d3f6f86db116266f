#pragma once
// Internal to the LZMA packer: malloc and free behind the LZMA SDK's
// allocator interface, for its decoder and its encoder. Includes the SDK's
// types (which bring <windows.h> on Windows): keep it out of other headers.

#include <cstdlib>

#include "7zTypes.h"

namespace krv::sfxarc {

inline void* LzmaAllocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
inline void LzmaRelease(ISzAllocPtr, void* address) { std::free(address); }
inline constexpr ISzAlloc kLzmaAllocator = {LzmaAllocate, LzmaRelease};

}  // namespace krv::sfxarc
