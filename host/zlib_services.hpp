// The two services of zlib that the presentation uses: the CRC-32 of some
// bytes, and those bytes as a zlib stream (a PNG's picture data). The native
// build takes both from zlib (host/zlib_services.cpp). The web build has no
// zlib: host/zlib_services_web.cpp computes the same CRC-32 and writes the
// stream as stored, uncompressed blocks, which every PNG reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrk {

// CRC-32 (zlib's polynomial and conditioning) of `size` bytes.
uint32_t crc32_of(const uint8_t* data, size_t size);

// `raw` as a zlib stream; false when it cannot be made.
bool zlib_stream(const std::vector<uint8_t>& raw, std::vector<uint8_t>& stream);

}  // namespace vrk
