// The document file (".spj"): the product's channel list in the class
// library's archive layout, byte for byte as the original platform writes it:
// the element count, then each channel as an object of class
// "CChannelKLX300", schema 0 (the class record on the first one, class
// references on the rest), followed by its fields.
//
// Reading is hardened: only that class, at most eight channels, every count
// and text bounded, and a truncated or foreign file fails with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <platform/archive/archive.h>

class CChannel;
class CProduct;

// One channel's record as the file holds it.
struct ChannelFileRecord {
  int32_t index = 0;
  std::string name;
  uint16_t on = 0;
  int32_t position = 0;
  int32_t voltIndex = 0;
  int32_t probe = 0;
  int32_t coupling = 0;
  uint16_t invert = 0;
  int32_t bandwidthLimit = 0;
  int32_t fineCoarse = 0;
  uint16_t penPresent = 1;
  // LOGPEN: style, width (a point of two 32-bit values), colour.
  uint32_t penStyle = 0;
  int32_t penWidthX = 0;
  int32_t penWidthY = 0;
  uint32_t penColor = 0;
  uint16_t brushPresent = 1;
  // LOGBRUSH: style, colour, hatch (32-bit).
  uint32_t brushStyle = 0;
  uint32_t brushColor = 0;
  uint32_t brushHatch = 0;
  std::map<int32_t, double> voltValues;
  std::map<int32_t, std::string> voltTexts;
  uint16_t state = 3;

  bool operator==(const ChannelFileRecord&) const = default;
};

namespace document_file {

inline constexpr std::uint64_t kMaxChannels = 8;
inline constexpr std::uint64_t kMaxTableEntries = 64;
inline constexpr std::size_t kMaxTextChars = 255;

ChannelFileRecord RecordFromChannel(const CChannel& channel);
// The fields of one channel after its object header.
void WriteRecord(plat::ArchiveWriter& ar, const ChannelFileRecord& record);
bool ReadRecord(plat::ArchiveReader& ar, ChannelFileRecord* out);

// The whole list: count, then object header and fields per channel.
void WriteChannelList(plat::ArchiveWriter& ar, const std::vector<ChannelFileRecord>& records);
bool ReadChannelList(plat::ArchiveReader& ar, std::vector<ChannelFileRecord>* out);

// The product's document as bytes, and a load from bytes (false with a
// message, the product unchanged, when the file is refused).
std::vector<std::uint8_t> Save(CProduct& product);
bool Load(CProduct& product, const std::uint8_t* data, std::size_t size, std::string* error);

}  // namespace document_file
