// CRC-32 and zlib streams without zlib (host/zlib_services.hpp). The CRC runs
// eight bytes a step through eight tables ("slicing by 8"): a headless run
// takes the CRC of every retrace's picture, and a byte at a time would make
// such runs several times slower.
#include <algorithm>
#include <array>

#include "host/zlib_services.hpp"

namespace vrk {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;  // reflected

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables make_tables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    tables[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n)
    for (size_t t = 1; t < 8; ++t) tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
  return tables;
}

constexpr CrcTables kTables = make_tables();

uint32_t load_le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The largest block a stored deflate block holds.
constexpr size_t kStoredBlockBytes = 65535;
constexpr uint32_t kAdlerModulus = 65521;

uint32_t adler32_of(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % kAdlerModulus;
    b = (b + a) % kAdlerModulus;
  }
  return (b << 16) | a;
}

}  // namespace

uint32_t crc32_of(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFF;
  for (; size >= 8; data += 8, size -= 8) {
    const uint32_t low = load_le32(data) ^ c;
    const uint32_t high = load_le32(data + 4);
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
        kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
  }
  for (; size > 0; ++data, --size) c = (c >> 8) ^ kTables[0][(c ^ *data) & 0xFF];
  return c ^ 0xFFFFFFFF;
}

// A zlib header (deflate, 32 KiB window, no dictionary, check bits), the data
// in stored blocks, and the Adler-32 of the data.
bool zlib_stream(const std::vector<uint8_t>& raw, std::vector<uint8_t>& stream) {
  stream.assign({0x78, 0x01});
  size_t at = 0;
  do {
    const size_t length = std::min(kStoredBlockBytes, raw.size() - at);
    const bool last = at + length == raw.size();
    stream.push_back(last ? 1 : 0);
    stream.push_back(static_cast<uint8_t>(length));
    stream.push_back(static_cast<uint8_t>(length >> 8));
    stream.push_back(static_cast<uint8_t>(~length));
    stream.push_back(static_cast<uint8_t>(~length >> 8));
    stream.insert(stream.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + length));
    at += length;
  } while (at < raw.size());
  const uint32_t check = adler32_of(raw);
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(check >> shift));
  return true;
}

}  // namespace vrk
