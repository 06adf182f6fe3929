/*
 * Turns the product's channels into the channel records of a saved document and back.
 * RecordFromChannel gathers a channel's model values into a ChannelFileRecord. WriteRecord and
 * ReadRecord store its fields in one fixed order, and each must change in step with the other. The
 * channel lists put an object header with the channel class and schema before each record, and
 * check count, tag and index when reading. Save and Load hand the whole archive to the product's
 * Serialize.
 */
#include "scope/instrument/document_file.h"

#include <set>

#include <scope/model/core/channel.h>

#include "scope/instrument/product.h"
#include "scope/instrument/product_klx300.h"

namespace document_file {

ChannelFileRecord RecordFromChannel(const CChannel& c) {
  ChannelFileRecord r;
  r.index = c.GetIndex();
  r.name = c.GetName();
  // Flags are stored as 16-bit words, as the invert flag below is.
  r.on = static_cast<uint16_t>(c.GetEnabled());
  r.position = c.GetPosition();
  r.voltIndex = c.GetVoltIndex();
  r.probe = c.GetProbe();
  r.coupling = c.GetCoupling();
  r.invert = static_cast<uint16_t>(c.GetInvert());
  r.bandwidthLimit = c.GetBandwidthLimit();
  r.fineCoarse = c.GetFineCoarse();
  const LOGPEN pen = c.GetLogPen();
  r.penStyle = pen.lopnStyle;
  r.penWidthX = pen.lopnWidth.x;
  r.penWidthY = pen.lopnWidth.y;
  r.penColor = pen.lopnColor;
  const LOGBRUSH brush = c.GetLogBrush();
  r.brushStyle = brush.lbStyle;
  r.brushColor = brush.lbColor;
  r.brushHatch = static_cast<uint32_t>(brush.lbHatch);
  const auto tables = c.GetTables();
  r.voltValues = tables->voltValues;
  r.voltTexts = tables->voltTexts;
  const auto* dso = dynamic_cast<const CChannelDSO*>(&c);
  // A channel whose dynamic type is not CChannelDSO stores the default state.
  r.state = static_cast<uint16_t>(dso ? dso->GetState() : CChannelDSO::kDefaultState);
  return r;
}

void WriteRecord(plat::ArchiveWriter& ar, const ChannelFileRecord& r) {
  ar.Int32(r.index);
  ar.String(r.name);
  ar.Word(r.on);
  ar.Int32(r.position);
  ar.Int32(r.voltIndex);
  ar.Int32(r.probe);
  ar.Int32(r.coupling);
  ar.Word(r.invert);
  ar.Int32(r.bandwidthLimit);
  ar.Int32(r.fineCoarse);
  // The pen-present word. ReadRecord refuses a record whose word is 0, so it must stay nonzero;
  // the brush word below works the same way.
  ar.Word(1);
  ar.UInt32(r.penStyle);
  ar.Int32(r.penWidthX);
  ar.Int32(r.penWidthY);
  ar.UInt32(r.penColor);
  ar.Word(1);
  ar.UInt32(r.brushStyle);
  ar.UInt32(r.brushColor);
  ar.UInt32(r.brushHatch);
  // Each table is stored as a count followed by key and value pairs. On reading, the count is
  // bounded by kMaxTableEntries.
  ar.Count(r.voltValues.size());
  for (const auto& [k, v] : r.voltValues) {
    ar.Int32(k);
    ar.Double(v);
  }
  ar.Count(r.voltTexts.size());
  for (const auto& [k, t] : r.voltTexts) {
    ar.Int32(k);
    ar.String(t);
  }
  // A record is never stored: nothing for it.
  ar.Word(r.state);
}

bool ReadRecord(plat::ArchiveReader& ar, ChannelFileRecord* out) {
  // The record is built in a local and moved to *out only after its last field, so a failed read
  // leaves *out unchanged. Each failed step returns false at once.
  ChannelFileRecord r;
  if (!ar.Int32(&r.index) || !ar.String(&r.name, kMaxTextChars) || !ar.Word(&r.on) || !ar.Int32(&r.position) ||
      !ar.Int32(&r.voltIndex) || !ar.Int32(&r.probe) || !ar.Int32(&r.coupling) || !ar.Word(&r.invert) ||
      !ar.Int32(&r.bandwidthLimit) || !ar.Int32(&r.fineCoarse) || !ar.Word(&r.penPresent))
    return false;
  if (r.penPresent == 0) return ar.Fail("a channel without a pen record is not supported");
  if (!ar.UInt32(&r.penStyle) || !ar.Int32(&r.penWidthX) || !ar.Int32(&r.penWidthY) || !ar.UInt32(&r.penColor) ||
      !ar.Word(&r.brushPresent))
    return false;
  if (r.brushPresent == 0) return ar.Fail("a channel without a brush record is not supported");
  if (!ar.UInt32(&r.brushStyle) || !ar.UInt32(&r.brushColor) || !ar.UInt32(&r.brushHatch)) return false;
  std::uint64_t n = 0;
  if (!ar.Count(&n, kMaxTableEntries)) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    int32_t k;
    double v;
    if (!ar.Int32(&k) || !ar.Double(&v)) return false;
    // When the same key is read twice, its last value stays.
    r.voltValues[k] = v;
  }
  if (!ar.Count(&n, kMaxTableEntries)) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    int32_t k;
    std::string t;
    if (!ar.Int32(&k) || !ar.String(&t, kMaxTextChars)) return false;
    r.voltTexts[k] = std::move(t);
  }
  if (!ar.Word(&r.state)) return false;
  *out = std::move(r);
  return true;
}

void WriteChannelList(plat::ArchiveWriter& ar, const std::vector<ChannelFileRecord>& records) {
  ar.Count(records.size());
  for (const ChannelFileRecord& r : records) {
    ar.BeginObject(CProductKLX300::kChannelClass, CProductKLX300::kChannelSchema);
    WriteRecord(ar, r);
  }
}

bool ReadChannelList(plat::ArchiveReader& ar, std::vector<ChannelFileRecord>* out) {
  // Records are collected locally, so *out changes only when every entry has been read and
  // checked.
  std::vector<ChannelFileRecord> records;
  std::uint64_t n = 0;
  if (!ar.Count(&n, kMaxChannels)) return ar.Fail("the file holds more channels than the instrument has");
  std::set<int32_t> seen;
  for (std::uint64_t i = 0; i < n; ++i) {
    plat::ArchiveReader::ObjectTag tag;
    if (!ar.ObjectHeader(&tag)) return false;
    // Only a new object is accepted; an empty entry or a reference back to an earlier object is
    // refused.
    if (tag.kind != plat::ArchiveReader::ObjectTag::Kind::NewObject)
      return ar.Fail("the channel list holds an empty or repeated entry");
    if (tag.className != CProductKLX300::kChannelClass) return ar.Fail("the file holds an unknown class");
    if (tag.schema != CProductKLX300::kChannelSchema) return ar.Fail("the file holds an unknown channel version");
    ChannelFileRecord r;
    if (!ReadRecord(ar, &r)) return false;
    // Indexes must lie in 0..kMaxChannels-1 and each may appear once: a second record with index 1
    // fails the whole list.
    if (r.index < 0 || static_cast<std::uint64_t>(r.index) >= kMaxChannels || !seen.insert(r.index).second)
      return ar.Fail("the file holds a channel with a bad index");
    records.push_back(std::move(r));
  }
  *out = std::move(records);
  return true;
}

std::vector<std::uint8_t> Save(CProduct& product) {
  plat::ArchiveWriter ar;
  // The product writes its own content, the channel list included, through its Serialize; the
  // writer's bytes are the document.
  product.Serialize(ar);
  return ar.Data();
}

bool Load(CProduct& product, const std::uint8_t* data, std::size_t size, std::string* error) {
  plat::ArchiveReader ar(data, size);
  // The bytes go to the Serialize overload that takes a reader, together with `error`; its result
  // is the result of Load.
  return product.Serialize(ar, error);
}

}  // namespace document_file
