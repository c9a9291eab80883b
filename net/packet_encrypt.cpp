/*
 * Turns a text into a masked, compressed body and back. Encrypt repairs ill-formed UTF-8,
 * compresses and then masks; Decrypt unmasks, inflates and then repairs, and DecryptReport does
 * the same without the unmasking. One mutex per instance guards the zlib streams and the two
 * result buffers that returned spans point into: buffer_ for results that fit and large_ for
 * longer ones. The helpers ending in Locked expect the caller to hold that mutex. Base64 texts
 * pass through DecodeBase64 first, and zlib or format failures surface as PacketError.
 */
#include "net/packet_encrypt.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Korvane::Net {
namespace {

// A positive window size selects the zlib format with header and checksum, where a negative one
// would mean raw deflate. Both directions use this value; changing the window or the memory level
// can change the bytes of a body even though it still inflates to the same text.
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

std::string ZlibText(const char* what, int code, const z_stream& z) {
  std::string text = what;
  text += " failed (";
  text += std::to_string(code);
  text += ")";
  // zlib sets msg only for some errors, so it may still be null here.
  if (z.msg != nullptr) {
    text += ": ";
    text += z.msg;
  }
  return text;
}

// Length of the well-formed UTF-8 sequence at `p`, or 0 when the bytes there
// are not one. `n` is the number of bytes available.
std::size_t Utf8SequenceLength(const std::uint8_t* p, std::size_t n) {
  // Reads the first byte without looking at n, so callers must pass at least one byte.
  const std::uint8_t b0 = p[0];
  if (b0 < 0x80) return 1;
  auto cont = [&](std::size_t i, std::uint8_t lo = 0x80, std::uint8_t hi = 0xBF) {
    return i < n && p[i] >= lo && p[i] <= hi;
  };
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // Only the second byte has a narrowed range. After E0 it starts at A0, which excludes overlong
    // forms, and after ED it ends at 9F, which excludes the surrogates U+D800 to U+DFFF.
    const std::uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t hi = b0 == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // The same narrowing for four bytes: F0 needs at least 90 to rule out overlong forms, and F4
    // at most 8F to stay within U+10FFFF.
    const std::uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// Bytes making up the maximal subpart of an ill-formed sequence at `p`: the
// longest prefix that could still have begun a well-formed sequence (at least
// one byte). Each such subpart becomes one U+FFFD.
std::size_t Utf8InvalidSubpart(const std::uint8_t* p, std::size_t n) {
  const std::uint8_t b0 = p[0];
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // For F0 9F 98 followed by 'x', i moves from 1 to 3 and stops at the 'x', so three bytes become
  // one replacement. For ED A0 80 the second byte is out of range and 1 is returned; A0 and 80 are
  // then judged separately, giving three replacements.
  std::size_t i = 1;
  if (i < n && p[i] >= lo && p[i] <= hi) {
    ++i;
    while (i <= need && i < n && p[i] >= 0x80 && p[i] <= 0xBF) ++i;
  }
  return i;
}

// Length of the longest well-formed prefix. ASCII runs are checked eight
// bytes at a time, since most message texts are mostly ASCII.
std::size_t ValidUtf8Prefix(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // The word test looks at the top bit of all eight bytes, which is zero in ASCII. A block with
    // any other byte advances by a single sequence instead, and the next round tries a block again
    // from there. memcpy is used because p + i need not be aligned.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, sizeof w);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t len = Utf8SequenceLength(p + i, n - i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

}  // namespace

std::string DecodeUtf8(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  // Fast path: most texts are valid and are copied once.
  std::size_t i = ValidUtf8Prefix(p, n);
  std::string out(reinterpret_cast<const char*>(p), i);
  if (i == n) return out;
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  // Both branches advance i by at least one byte, so the loop ends. The output can be longer than
  // the input, since a single bad byte turns into the three bytes of U+FFFD.
  while (i < n) {
    const std::size_t len = Utf8SequenceLength(p + i, n - i);
    if (len == 0) {
      out.append(kReplacement, 3);
      i += Utf8InvalidSubpart(p + i, n - i);
    } else {
      out.append(reinterpret_cast<const char*>(p + i), len);
      i += len;
    }
  }
  return out;
}

// Owns one compression stream for the life of the codec. zlib's internal state points back to its
// z_stream, so the object must stay at its address; hence no copying, and the codec holds it
// through a pointer.
class PacketEncrypt::Deflater {
 public:
  Deflater() {
    const int rc = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits, kMemLevel,
                                Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) throw PacketError(ZlibText("deflateInit2", rc, z_));
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // Keeps the memory zlib has allocated but drops the history of the last message and sets
  // total_out to zero. Each body therefore stands alone, and total_out can serve as its length.
  z_stream& Reset() {
    const int rc = deflateReset(&z_);
    if (rc != Z_OK) throw PacketError(ZlibText("deflateReset", rc, z_));
    return z_;
  }

 private:
  z_stream z_{};
};

// The counterpart for inflating, with the same rule about its address. Resetting also clears the
// error state that a damaged body leaves behind, so the next body can be decoded.
class PacketEncrypt::Inflater {
 public:
  Inflater() {
    const int rc = inflateInit2(&z_, kWindowBits);
    if (rc != Z_OK) throw PacketError(ZlibText("inflateInit2", rc, z_));
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& Reset() {
    const int rc = inflateReset(&z_);
    if (rc != Z_OK) throw PacketError(ZlibText("inflateReset", rc, z_));
    return z_;
  }

 private:
  z_stream z_{};
};

bool PacketEncrypt::IsValidKey(std::string_view key) {
  return key.size() == XOR_KEY_LENGTH &&
         std::all_of(key.begin(), key.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\0'; });
}

PacketEncrypt::PacketEncrypt(std::string_view key, std::size_t max_length)
    : max_length_(max_length), buffer_(kBufferSize) {
  // Must come before the copy below, which reads eight bytes whatever the length of the key.
  if (!IsValidKey(key))
    throw PacketError("the packet key must be " + std::to_string(XOR_KEY_LENGTH) +
                      " ASCII characters");
  std::memcpy(key_, key.data(), XOR_KEY_LENGTH);
  // The word holds the key bytes in memory order, just as CipherText loads the data, so the XOR
  // pairs the right bytes on any byte order.
  std::memcpy(&key_word_, key_, XOR_KEY_LENGTH);
}

PacketEncrypt::~PacketEncrypt() = default;

// Reads only the key, which does not change after construction, and takes no lock. Encrypt and
// Decrypt rely on that: they call it while holding the non-recursive mutex_.
void PacketEncrypt::CipherText(std::span<std::uint8_t> bt) const {
  std::uint8_t* p = bt.data();
  const std::size_t n = bt.size();
  std::size_t i = 0;
  // Eight bytes at a time: the mask's period is the word size.
  for (; i + XOR_KEY_LENGTH <= n; i += XOR_KEY_LENGTH) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    w ^= key_word_;
    std::memcpy(p + i, &w, sizeof w);
  }
  // i is a multiple of eight here, so the tail starts again at key character 0. With 37 bytes the
  // word loop covers 32, and bytes 32 to 36 use key characters 0 to 4.
  for (; i < n; ++i) p[i] ^= static_cast<std::uint8_t>(key_[i % XOR_KEY_LENGTH]);
}

// The caller holds mutex_. The result lies in buffer_ or large_ and is writable so that Encrypt
// can mask it in place. source must not point into either of them, as large_ is released first and
// buffer_ is overwritten.
std::span<std::uint8_t> PacketEncrypt::CompressLocked(std::span<const std::uint8_t> source) {
  // An oversized result of the previous call served that call only.
  std::vector<std::uint8_t>().swap(large_);
  if (!deflater_) deflater_ = std::make_unique<Deflater>();
  z_stream& z = deflater_->Reset();
  // zlib counts its input in uInt; without this test the cast below would cut off the length and
  // compress only part of the text.
  if (source.size() > std::numeric_limits<uInt>::max())
    throw PacketError("text too long to compress");
  z.next_in = const_cast<Bytef*>(source.data());
  z.avail_in = static_cast<uInt>(source.size());
  z.next_out = buffer_.data();
  z.avail_out = static_cast<uInt>(buffer_.size());
  int rc = deflate(&z, Z_FINISH);
  if (rc == Z_STREAM_END) return {buffer_.data(), static_cast<std::size_t>(z.total_out)};
  // With Z_FINISH, these two codes mean that output space ran out before the stream ended, not
  // that it failed.
  if (rc != Z_OK && rc != Z_BUF_ERROR) throw PacketError(ZlibText("deflate", rc, z));
  // The buffer is full: continue into memory of this call's own, sized by the
  // bound so that one more pass finishes the stream.
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(source.size())) + buffer_.size();
  large_.resize(bound);
  // The stream goes on behind the bytes already produced, so those move to the front of large_
  // first. total_out counts both passes and gives the final size.
  std::memcpy(large_.data(), buffer_.data(), buffer_.size());
  z.next_out = large_.data() + buffer_.size();
  z.avail_out = static_cast<uInt>(large_.size() - buffer_.size());
  rc = deflate(&z, Z_FINISH);
  if (rc != Z_STREAM_END) throw PacketError(ZlibText("deflate", rc, z));
  large_.resize(z.total_out);
  return {large_.data(), large_.size()};
}

// The caller holds mutex_, and source must not point into the result buffers. Output starts in
// buffer_ and moves to large_ when it does not fit. With a maximum of 100000 the limit is 100001
// and the capacity goes from 32768 to 65536 to 100001.
std::span<const std::uint8_t> PacketEncrypt::InflateLocked(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t>().swap(large_);
  if (!inflater_) inflater_ = std::make_unique<Inflater>();
  z_stream& z = inflater_->Reset();
  if (source.size() > std::numeric_limits<uInt>::max())
    throw PacketError("body too long to inflate");
  z.next_in = const_cast<Bytef*>(source.data());
  z.avail_in = static_cast<uInt>(source.size());
  // One byte beyond the maximum tells an over-long body from one that ends
  // exactly at the maximum.
  const std::size_t limit = max_length_ + 1;
  std::uint8_t* out = buffer_.data();
  std::size_t capacity = std::min(buffer_.size(), limit);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(capacity);
  for (;;) {
    const int rc = inflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    // Tested before the end of the stream, since a body of exactly one byte too many also ends
    // normally. It also guarantees growth below: a full buffer at the limit has already thrown
    // here.
    if (produced > max_length_)
      throw PacketError("body inflates beyond " + std::to_string(max_length_) + " bytes");
    if (rc == Z_STREAM_END) return {out, produced};
    // Z_BUF_ERROR is left out because Z_FINISH reports it when the output is merely full; the two
    // tests on avail_out tell that case from a body cut short.
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR)
      throw PacketError(ZlibText("inflate", rc, z));
    if (z.avail_in == 0 && z.avail_out != 0)
      throw PacketError("body ends before its zlib stream does");
    if (z.avail_out != 0) throw PacketError(ZlibText("inflate", rc, z));
    // Output space is used up: grow (doubling, never past the limit).
    const std::size_t next = std::min(limit, std::max<std::size_t>(capacity * 2, 2 * kBufferSize));
    // reserve first: resize alone may round the capacity up past the limit.
    large_.reserve(next);
    large_.resize(next);
    // Only the first growth has to copy, as later ones start from large_ and resize keeps its
    // contents. It may move them, though, so next_out is set anew each time.
    if (out == buffer_.data()) std::memcpy(large_.data(), buffer_.data(), produced);
    out = large_.data();
    capacity = next;
    z.next_out = out + produced;
    z.avail_out = static_cast<uInt>(capacity - produced);
  }
}

std::span<const std::uint8_t> PacketEncrypt::Encrypt(std::string_view msg) {
  std::lock_guard lock(mutex_);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(msg.data());
  // Texts are UTF-8 already; only an ill-formed one is copied to be repaired.
  std::string repaired;
  // source may come to view repaired, which is why that string is declared outside the branch and
  // lives until compression is done.
  std::span<const std::uint8_t> source{bytes, msg.size()};
  if (ValidUtf8Prefix(bytes, msg.size()) != msg.size()) {
    repaired = DecodeUtf8(source);
    source = {reinterpret_cast<const std::uint8_t*>(repaired.data()), repaired.size()};
  }
  auto body = CompressLocked(source);
  CipherText(body);
  return body;
}

std::string PacketEncrypt::Decrypt(std::span<std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  // Alters the caller's bytes, so passing the same buffer a second time would mask it again. The
  // returned string is a copy made under the lock and does not depend on the result buffers.
  CipherText(data);
  return DecodeUtf8(InflateLocked(data));
}

std::string PacketEncrypt::DecryptReport(std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  return DecodeUtf8(InflateLocked(data));
}

std::span<const std::uint8_t> PacketEncrypt::CompressBytes(std::span<const std::uint8_t> source) {
  std::lock_guard lock(mutex_);
  return CompressLocked(source);
}

std::span<const std::uint8_t> PacketEncrypt::DeCompressBytes(std::span<const std::uint8_t> source) {
  std::lock_guard lock(mutex_);
  return InflateLocked(source);
}

// ---------------------------------------------------------------------------

std::vector<std::uint8_t> DecodeBase64(std::string_view code) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(code.size() / 4 * 3);
  std::uint32_t acc = 0;
  int count = 0;    // symbols in the current quantum
  int padding = 0;  // '=' seen
  for (char c : code) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      ++count;
      // Padding may stand only in the third or fourth place of a quantum, so "a===" fails at its
      // first '='.
      if (count < 3 || padding > 2) throw PacketError("invalid Base64 padding");
      if (count == 4) {
        // Two symbols carry 12 bits, of which the low 4 are dropped: "YQ" gives 24 * 64 + 16 =
        // 1552, and 1552 >> 4 is 97, 'a'. Three symbols carry 18 bits, and dropping the low 2
        // leaves two bytes.
        if (padding == 2) {
          out.push_back(static_cast<std::uint8_t>(acc >> 4));
        } else {
          out.push_back(static_cast<std::uint8_t>(acc >> 10));
          out.push_back(static_cast<std::uint8_t>(acc >> 2));
        }
        count = 0;
        acc = 0;
      }
      continue;
    }
    const int v = value(c);
    if (v < 0) throw PacketError("invalid Base64 character");
    // padding is not reset when a quantum closes, so after "YQ==" only white space may follow.
    if (padding != 0) throw PacketError("Base64 data after padding");
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(acc >> 16));
      out.push_back(static_cast<std::uint8_t>(acc >> 8));
      out.push_back(static_cast<std::uint8_t>(acc));
      count = 0;
      acc = 0;
    }
  }
  // Catches a last quantum that was never filled, such as "abc" or "ab=". Empty text passes and
  // gives no bytes.
  if (count != 0) throw PacketError("Base64 text length is not a multiple of 4");
  return out;
}

Base64ReportUtil::Base64ReportUtil() = default;

std::string Base64ReportUtil::Decrypt(std::string_view code) {
  const auto bytes = DecodeBase64(code);
  return packetEncrypt.DecryptReport(bytes);
}

}  // namespace Korvane::Net
