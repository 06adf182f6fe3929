// The class library's binary archive, byte for byte as the 32-bit platform
// writes it: little-endian integers, the count and string-length encodings,
// and object records (a class record on a class's first object, a class
// reference on later ones, object back-references, the null tag).
//
// The writer builds a byte buffer; the reader works on untrusted bytes: every
// read is bounded, and any failure leaves it failed with a message, so that a
// caller can check once at the end.
//
// Rules: `ArchiveWriter`/`ArchiveReader` read and write the class library's
// archive bytes.
// What holds:
//   - Little-endian; a count is a WORD, or 0xFFFF and a DWORD.
//   - Strings are written as Unicode: 0xFF 0xFFFE, then the length code and
//     UTF-16LE; ANSI strings are read as Latin-1.
//   - A class record is 0xFFFF, schema, name length, name; a class reference
//     is 0x8000 or index. Map indexes start at 1; the class and each object
//     take one.
//   - The reader bounds every count and string and fails sticky with a
//     message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ArchiveWriter {
 public:
  void Byte(std::uint8_t v);
  void Word(std::uint16_t v);
  void Int32(std::int32_t v);
  void UInt32(std::uint32_t v);
  void Double(double v);
  void Bytes(const void* data, std::size_t n);

  // Element count of a collection (WORD, or 0xFFFF then DWORD).
  void Count(std::uint64_t n);

  // A text from UTF-8, stored as a Unicode (UTF-16LE) archive string.
  void String(std::string_view utf8);

  // Starts an object of the named class: the class record the first time the
  // class appears, a class reference afterwards. The caller then writes the
  // object's fields.
  void BeginObject(std::string_view className, std::uint16_t schema);
  void NullObject();

  const std::vector<std::uint8_t>& Data() const { return buf_; }

 private:
  void Put(const void* p, std::size_t n);
  std::vector<std::uint8_t> buf_;
  std::map<std::string, std::uint32_t, std::less<>> classes_;
  std::uint32_t mapCount_ = 1;  // index 0 is the null tag
};

class ArchiveReader {
 public:
  ArchiveReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  explicit ArchiveReader(const std::vector<std::uint8_t>& v) : ArchiveReader(v.data(), v.size()) {}

  bool Byte(std::uint8_t* v);
  bool Word(std::uint16_t* v);
  bool Int32(std::int32_t* v);
  bool UInt32(std::uint32_t* v);
  bool Double(double* v);
  bool Bytes(void* out, std::size_t n);

  // A collection count; fails when above maxCount.
  bool Count(std::uint64_t* n, std::uint64_t maxCount);

  // An archive string (ANSI, read as Latin-1, or Unicode) as UTF-8; fails when
  // longer than maxChars characters.
  bool String(std::string* utf8, std::size_t maxChars = 65535);

  struct ObjectTag {
    enum class Kind { Null, NewObject, BackReference } kind = Kind::Null;
    std::string className;          // NewObject
    std::uint16_t schema = 0;       // NewObject
    std::uint32_t objectIndex = 0;  // BackReference: the earlier object's map index
  };
  // Reads an object's tag (class record, class reference, back-reference or
  // null). A new object is given the next map index.
  bool ObjectHeader(ObjectTag* tag);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
  bool AtEnd() const { return p_ == end_; }

  // Marks the archive as failed (the first message is kept).
  bool Fail(std::string message);

 private:
  bool Get(void* out, std::size_t n);
  bool StringLength(std::uint64_t* len, bool* unicode);

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::string error_;
  // Map index -> class name for classes; objects hold an empty name.
  std::vector<std::string> loaded_{std::string()};  // index 0: null
  std::vector<bool> isClass_{false};
  std::vector<std::uint16_t> schemas_{0};
};

}  // namespace plat
