/*
 * Takes CRC-32 and zlib streams from zlib itself.
 */
#include "host/zlib_services.hpp"

#include <zlib.h>

namespace vrk {

uint32_t crc32_of(const uint8_t* data, size_t size) { return static_cast<uint32_t>(crc32_z(0, data, size)); }

bool zlib_stream(const std::vector<uint8_t>& raw, std::vector<uint8_t>& stream) {
  // The buffer is sized to compressBound's worst case; compress2 at level 6 writes back the real
  // size, and the buffer shrinks to it.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  stream.resize(packed_size);
  if (compress2(stream.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  stream.resize(packed_size);
  return true;
}

}  // namespace vrk
