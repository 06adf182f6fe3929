/*
 * Writes and reads the archive bytes declared in the header. The writer appends little-endian
 * values to its buffer and maps each class name to the map index it took, so a class's later
 * objects write a class reference instead of the name. The reader keeps three parallel vectors
 * indexed by map index (name, class flag, schema) and pulls every byte through Get, which fails
 * sticky. Both sides number the map in the same order, one index per new class and then one per
 * object, so ObjectHeader must be called for every object in the order the objects were written.
 */
#include "platform/archive/archive.h"

#include <cstring>

#include "platform/text/text.h"

namespace plat {
namespace {

constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// In the DWORD form of a tag, bit 31 marks a class reference, as bit 15 does in the WORD form.
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// A WORD tag equal to this value means a full DWORD tag follows.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::size_t kMaxClassNameLength = 64;
// Upper bound on the reader's map entries, so a hostile file cannot grow the vectors without
// limit.
constexpr std::size_t kMaxMapCount = 0x3FFFFFFE;

}  // namespace

// ---- writer ----

void ArchiveWriter::Put(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  buf_.insert(buf_.end(), b, b + n);
}

void ArchiveWriter::Byte(std::uint8_t v) { buf_.push_back(v); }
void ArchiveWriter::Word(std::uint16_t v) {
  // Low byte first; the reader rebuilds the value the same way.
  std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  Put(b, 2);
}
void ArchiveWriter::UInt32(std::uint32_t v) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  Put(b, 4);
}
void ArchiveWriter::Int32(std::int32_t v) { UInt32(static_cast<std::uint32_t>(v)); }
void ArchiveWriter::Double(double v) {
  std::uint64_t bits;
  // memcpy takes the IEEE bit pattern without aliasing; writing the low DWORD first makes the
  // whole double 8 little-endian bytes.
  std::memcpy(&bits, &v, 8);
  UInt32(static_cast<std::uint32_t>(bits));
  UInt32(static_cast<std::uint32_t>(bits >> 32));
}
void ArchiveWriter::Bytes(const void* data, std::size_t n) { Put(data, n); }

// Worked sizes: 0xFFFE is one word; 0xFFFF is FFFF followed by a DWORD (6 bytes); 0xFFFFFFFF and
// above is FFFF, FFFFFFFF and then 64 bits. Count on the reader decodes the same three forms.
void ArchiveWriter::Count(std::uint64_t n) {
  if (n < 0xFFFF) {
    Word(static_cast<std::uint16_t>(n));
    return;
  }
  Word(0xFFFF);
  if (n < 0xFFFFFFFFu) {
    UInt32(static_cast<std::uint32_t>(n));
    return;
  }
  UInt32(0xFFFFFFFFu);
  UInt32(static_cast<std::uint32_t>(n));
  UInt32(static_cast<std::uint32_t>(n >> 32));
}

void ArchiveWriter::String(std::string_view utf8) {
  std::u16string s = plat::Utf8ToUtf16(utf8);
  // The length counts UTF-16 units, not UTF-8 bytes: "é" is 2 bytes of input but len 1.
  std::uint64_t len = s.size();
  // The bytes FF FE FF are the Unicode marker that StringLength skips before it reads the real
  // length code.
  Byte(0xFF);  // Unicode tag
  Word(0xFFFE);
  if (len < 0xFF) {
    Byte(static_cast<std::uint8_t>(len));
  } else if (len < 0xFFFE) {
    Byte(0xFF);
    Word(static_cast<std::uint16_t>(len));
  } else {
    Byte(0xFF);
    Word(0xFFFF);
    UInt32(static_cast<std::uint32_t>(len));
  }
  for (char16_t c : s) Word(static_cast<std::uint16_t>(c));
}

void ArchiveWriter::BeginObject(std::string_view className, std::uint16_t schema) {
  auto it = classes_.find(className);
  if (it != classes_.end()) {
    std::uint32_t idx = it->second;
    // Small indexes fit one word with bit 15 set, e.g. index 5 becomes 0x8005; larger ones use the
    // 0x7FFF escape with bit 31 set in the DWORD.
    if (idx < kBigObjectTag) {
      Word(static_cast<std::uint16_t>(kClassTag | idx));
    } else {
      Word(kBigObjectTag);
      UInt32(kBigClassTag | idx);
    }
  } else {
    Word(kNewClassTag);
    Word(schema);
    Word(static_cast<std::uint16_t>(className.size()));
    Put(className.data(), className.size());
    // The class takes the current index and the object takes the next one: the first
    // BeginObject("A") gives class 1 and object 2, leaving mapCount_ at 3.
    classes_.emplace(std::string(className), mapCount_++);
  }
  ++mapCount_;  // the object itself
}

void ArchiveWriter::NullObject() { Word(kNullTag); }

// ---- reader ----

bool ArchiveReader::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  // Moving p_ to end_ makes Remaining zero and AtEnd true, so the caller can check Ok once at the
  // end.
  p_ = end_;
  return false;
}

bool ArchiveReader::Get(void* out, std::size_t n) {
  if (!Ok()) return false;
  // Compares the remaining size instead of computing p_ + n, so a huge n cannot form a pointer
  // past the buffer.
  if (static_cast<std::size_t>(end_ - p_) < n) return Fail("the file ends too early");
  std::memcpy(out, p_, n);
  p_ += n;
  return true;
}

bool ArchiveReader::Byte(std::uint8_t* v) { return Get(v, 1); }
bool ArchiveReader::Word(std::uint16_t* v) {
  std::uint8_t b[2];
  if (!Get(b, 2)) return false;
  *v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}
bool ArchiveReader::UInt32(std::uint32_t* v) {
  std::uint8_t b[4];
  if (!Get(b, 4)) return false;
  *v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
       (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}
bool ArchiveReader::Int32(std::int32_t* v) {
  std::uint32_t u;
  if (!UInt32(&u)) return false;
  *v = static_cast<std::int32_t>(u);
  return true;
}
bool ArchiveReader::Double(double* v) {
  std::uint32_t lo, hi;
  if (!UInt32(&lo) || !UInt32(&hi)) return false;
  std::uint64_t bits = (static_cast<std::uint64_t>(hi) << 32) | lo;
  std::memcpy(v, &bits, 8);
  return true;
}
bool ArchiveReader::Bytes(void* out, std::size_t n) { return Get(out, n); }

bool ArchiveReader::Count(std::uint64_t* n, std::uint64_t maxCount) {
  std::uint16_t w;
  if (!Word(&w)) return false;
  std::uint64_t c = w;
  if (w == 0xFFFF) {
    std::uint32_t d;
    if (!UInt32(&d)) return false;
    c = d;
    if (d == 0xFFFFFFFFu) {
      std::uint32_t lo, hi;
      if (!UInt32(&lo) || !UInt32(&hi)) return false;
      c = (static_cast<std::uint64_t>(hi) << 32) | lo;
    }
  }
  // The limit applies to whichever of the three widths was decoded.
  if (c > maxCount) return Fail("a count in the file is too large");
  *n = c;
  return true;
}

bool ArchiveReader::StringLength(std::uint64_t* len, bool* unicode) {
  // At most two passes: one for the optional Unicode marker, one for the length code. The bytes FF
  // FE FF 05 give unicode with length 5; a second marker fails.
  for (int tagged = 0; tagged < 2; ++tagged) {
    std::uint8_t b;
    if (!Byte(&b)) return false;
    if (b < 0xFF) {
      *len = b;
      return true;
    }
    std::uint16_t w;
    if (!Word(&w)) return false;
    if (w == 0xFFFE) {
      if (*unicode) return Fail("a text in the file has a bad length");
      *unicode = true;  // the length follows
      continue;
    }
    if (w < 0xFFFF) {
      *len = w;
      return true;
    }
    std::uint32_t d;
    if (!UInt32(&d)) return false;
    if (d < 0xFFFFFFFFu) {
      *len = d;
      return true;
    }
    std::uint32_t lo, hi;
    if (!UInt32(&lo) || !UInt32(&hi)) return false;
    *len = (static_cast<std::uint64_t>(hi) << 32) | lo;
    return true;
  }
  return Fail("a text in the file has a bad length");
}

bool ArchiveReader::String(std::string* utf8, std::size_t maxChars) {
  std::uint64_t len = 0;
  bool unicode = false;
  if (!StringLength(&len, &unicode)) return false;
  // Checking against maxChars first keeps len * 2 from overflowing and bounds the allocation.
  if (len > maxChars) return Fail("a text in the file is too long");
  std::size_t bytes = static_cast<std::size_t>(len) * (unicode ? 2 : 1);
  if (Remaining() < bytes) return Fail("the file ends too early");
  std::u16string units(static_cast<std::size_t>(len), u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = unicode ? static_cast<char16_t>(p_[2 * i] | (p_[2 * i + 1] << 8))
                       : static_cast<char16_t>(p_[i]);  // ANSI read as Latin-1
  *utf8 = plat::Utf16ToUtf8(units);
  p_ += bytes;
  return true;
}

bool ArchiveReader::ObjectHeader(ObjectTag* tag) {
  std::uint16_t w;
  if (!Word(&w)) return false;
  *tag = ObjectTag{};
  if (w == kNullTag) {
    tag->kind = ObjectTag::Kind::Null;
    return true;
  }
  std::uint32_t obTag;
  if (w == kBigObjectTag) {
    if (!UInt32(&obTag)) return false;
  } else {
    // Moves the class flag from bit 15 to bit 31: 0x8003 becomes 0x80000003 (class 3) and 0x0004
    // stays object 4. 0xFFFF folds to 0x80007FFF, which is why the checks below test kNewClassTag
    // separately.
    obTag = (static_cast<std::uint32_t>(w & kClassTag) << 16) | (w & ~kClassTag & 0xFFFFu);
  }
  if (w != kNewClassTag && !(obTag & kBigClassTag)) {
    // A reference to an object read earlier.
    if (obTag >= loaded_.size() || isClass_[obTag]) return Fail("the file refers to an unknown object");
    tag->kind = ObjectTag::Kind::BackReference;
    tag->objectIndex = obTag;
    return true;
  }
  if (loaded_.size() >= kMaxMapCount) return Fail("the file holds too many objects");
  if (w == kNewClassTag) {
    std::uint16_t schema, len;
    if (!Word(&schema) || !Word(&len)) return false;
    // Accepts class names of 1 to 63 printable ASCII characters.
    if (len == 0 || len >= kMaxClassNameLength) return Fail("the file names a bad class");
    std::string name(len, '\0');
    if (!Get(name.data(), len)) return false;
    for (char c : name)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        return Fail("the file names a bad class");
    // The class entry is pushed before the object entry, so they take consecutive indexes just as
    // the writer numbers them.
    loaded_.push_back(name);
    isClass_.push_back(true);
    schemas_.push_back(schema);
    tag->className = std::move(name);
    tag->schema = schema;
  } else {
    std::uint32_t idx = obTag & ~kBigClassTag;
    // Index 0 is the null slot and never a class.
    if (idx == 0 || idx >= loaded_.size() || !isClass_[idx]) return Fail("the file refers to an unknown class");
    tag->className = loaded_[idx];
    tag->schema = schemas_[idx];  // as the class record gave it
  }
  tag->kind = ObjectTag::Kind::NewObject;
  // An object slot holds an empty name and isClass_ false, which is what a later back-reference
  // check expects.
  loaded_.emplace_back();  // the object itself
  isClass_.push_back(false);
  schemas_.push_back(0);
  return true;
}

}  // namespace plat
