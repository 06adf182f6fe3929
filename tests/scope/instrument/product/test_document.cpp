// The document file: layout of a saved default setup, round trips, and
// hostile files that must fail cleanly and leave the model as it was.
#include <cstring>

#include <gtest/gtest.h>

#include <scope/instrument/document_file.h>

#include "product_fixture.h"

using namespace product_test;

namespace {

// These wrappers let tests pass a whole byte vector. Load hands over the data pointer and size,
// and each failure case below expects a non-empty error string.
std::vector<uint8_t> Save(CProduct& p) { return document_file::Save(p); }

bool Load(CProduct& p, const std::vector<uint8_t>& bytes, std::string* error) {
  return document_file::Load(p, bytes.data(), bytes.size(), error);
}

// Each int is narrowed to a byte, so a file can be written as a list of literals like {0xFF,
// 0x00}.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

void Append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

// A file of the given records.
std::vector<uint8_t> File(const std::vector<ChannelFileRecord>& records) {
  // Writes the records straight into an archive without a product. Tests can then build lists that
  // Save would never produce, such as too many entries, a single entry or out-of-range fields.
  plat::ArchiveWriter ar;
  document_file::WriteChannelList(ar, records);
  return ar.Data();
}

// Gives one record per channel, in channel-list order, so base[i] describes channel i of a default
// product.
std::vector<ChannelFileRecord> Records(CProduct& p) {
  std::vector<ChannelFileRecord> out;
  for (const auto& c : p.GetChannelList()) out.push_back(document_file::RecordFromChannel(*c));
  return out;
}

}  // namespace

TEST(Document, DefaultSetupHoldsEightChannelObjects) {
  auto p = MakeProduct();
  const std::vector<uint8_t> file = Save(*p);
  // Count 8, then the class record of the first object: new-class tag,
  // schema 0, name length and name.
  const std::vector<uint8_t> head = Bytes({0x08, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x0E, 0x00});
  // The file must hold more than the eight header bytes plus the 14-byte class name, or the memcmp
  // below would read past its end.
  ASSERT_GT(file.size(), head.size() + 14);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  EXPECT_EQ(std::memcmp(file.data() + head.size(), "CChannelKLX300", 14), 0);

  // The saved bytes are read back with the same reader that Load uses, object by object.
  plat::ArchiveReader ar(file);
  uint64_t n = 0;
  ASSERT_TRUE(ar.Count(&n, 100));
  ASSERT_EQ(n, 8u);
  for (uint64_t i = 0; i < n; ++i) {
    // The reader exposes only what remains, so the offset of the next object is the file size
    // minus that.
    const size_t at = file.size() - ar.Remaining();
    if (i > 0) {
      // Later objects refer to the class record (map index 1).
      EXPECT_EQ(file[at], 0x01);
      EXPECT_EQ(file[at + 1], 0x80);
    }
    plat::ArchiveReader::ObjectTag tag;
    ASSERT_TRUE(ar.ObjectHeader(&tag));
    EXPECT_EQ(tag.className, "CChannelKLX300");
    ChannelFileRecord r;
    ASSERT_TRUE(document_file::ReadRecord(ar, &r));
    EXPECT_EQ(r.index, static_cast<int32_t>(i));
    // Every default channel carries a 14-entry volts/div table; entry 9 reads "500mV" in the
    // default setup.
    EXPECT_EQ(r.voltValues.size(), 14u);
    EXPECT_EQ(r.voltTexts.at(9), "500mV");
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(r.penColor, p->GetChannel(static_cast<int>(i))->GetPenColor());
  }
  // Nothing may follow the eighth record.
  EXPECT_TRUE(ar.AtEnd());
}

TEST(Document, ChannelRecordFieldOrder) {
  ChannelFileRecord r;
  r.index = 2;
  r.name = "CH3";
  r.on = 1;
  r.position = -25;
  r.voltIndex = 9;
  r.probe = 1;
  r.coupling = 2;
  r.invert = 1;
  r.bandwidthLimit = 1;
  r.fineCoarse = 1;
  r.penStyle = 0;
  r.penWidthX = 1;
  r.penWidthY = 0;
  r.penColor = 0x0000FF;
  r.brushStyle = 0;
  r.brushColor = 0x0000FF;
  r.brushHatch = 0;
  r.voltValues = {{0, 0.5}};
  r.voltTexts = {{0, "A"}};
  r.state = 3;
  plat::ArchiveWriter ar;
  document_file::WriteRecord(ar, r);
  // Integers are little-endian, so position -25 is stored as E7 FF FF FF. Flags take two bytes.
  // Strings take FF FE FF, a length byte and UTF-16 units. Each one-entry map is a two-byte count,
  // a four-byte key, then the value; the double 0.5 ends in E0 3F.
  const auto expected = Bytes({
      0x02, 0,    0,    0,                                                                // index
      0xFF, 0xFE, 0xFF, 0x03, 'C',  0, 'H',  0,    '3',  0,                               // Unicode string "CH3"
      0x01, 0x00,                                                                         // on
      0xE7, 0xFF, 0xFF, 0xFF,                                                             // position
      0x09, 0,    0,    0,    0x01, 0, 0,    0,    0x02, 0,    0,   0,                    // volts/div, probe, coupling
      0x01, 0x00,                                                                         // invert
      0x01, 0,    0,    0,    0x01, 0, 0,    0,                                           // bandwidth, adjust
      0x01, 0x00,                                                                         // pen present
      0,    0,    0,    0,    1,    0, 0,    0,    0,    0,    0,   0, 0xFF, 0,    0, 0,  // LOGPEN
      0x01, 0x00,                                                                         // brush present
      0,    0,    0,    0,    0xFF, 0, 0,    0,    0,    0,    0,   0,                    // LOGBRUSH
      0x01, 0x00, 0,    0,    0,    0, 0,    0,    0,    0,    0,   0, 0xE0, 0x3F,        // map: 0 -> 0.5
      0x01, 0x00, 0,    0,    0,    0, 0xFF, 0xFE, 0xFF, 0x01, 'A', 0,                    // map: 0 -> "A"
      0x03, 0x00,                                                                         // state
  });
  EXPECT_EQ(ar.Data(), expected);
  // Decoding the expected bytes must give back an equal record, so writer and reader agree on
  // every field.
  plat::ArchiveReader in(expected);
  ChannelFileRecord back;
  ASSERT_TRUE(document_file::ReadRecord(in, &back));
  EXPECT_EQ(back, r);
}

TEST(Document, SaveLoadSaveIsByteIdentical) {
  auto a = MakeProduct();
  // Each change touches a different field, several on different channels, so a field that failed
  // to round-trip would change the second save.
  a->GetChannel(1)->SetEnabled(0);
  a->GetChannel(2)->SetProbe(1);
  a->GetChannel(2)->SetVoltIndex(3);
  a->GetChannel(3)->SetCoupling(1);
  a->GetChannel(3)->SetInvert(1);
  a->GetChannel(0)->SetBandwidthLimit(1);
  a->GetChannel(0)->SetFineCoarse(1);
  a->GetChannel(5)->SetPenColor(0x123456);
  a->SetChannelPosition(0, 40);
  const auto file = Save(*a);

  auto b = MakeProduct();
  std::string error;
  ASSERT_TRUE(Load(*b, file, &error)) << error;
  // Loading and saving again must reproduce the file byte for byte.
  EXPECT_EQ(Save(*b), file);
  EXPECT_EQ(b->GetChannel(1)->GetEnabled(), 0);
  EXPECT_EQ(b->GetChannel(2)->GetVoltText(3), "50.0mV");  // texts rebuilt for the x 10 probe
  EXPECT_EQ(b->GetChannel(0)->GetPosition(), 40);
  // The marker is derived from the position, so matching y shows the loaded position was applied
  // through the model.
  EXPECT_EQ(b->GetChannel(0)->GetMarkerPoint().y, a->GetChannel(0)->GetMarkerPoint().y);
  // The channels stay complete: identity, tables and links.
  EXPECT_TRUE(b->GetChannel(5)->IsLogic());
  EXPECT_EQ(b->GetChannel(5)->GetHorizontal(), b->GetHorizontal());
  EXPECT_EQ(b->GetChannel(5)->GetPenColor(), 0x123456u);
  EXPECT_EQ(b->GetChannelCount(), 8);

  // A file with fewer channels changes only those.
  auto records = Records(*a);
  records.erase(records.begin(), records.begin() + 7);  // L4 only
  records[0].on = 0;
  auto c = MakeProduct();
  // A one-record file loads successfully. Only channel 7 changes, and channel 1 keeps its default
  // enabled state of 1.
  ASSERT_TRUE(Load(*c, File(records), &error)) << error;
  EXPECT_EQ(c->GetChannel(7)->GetEnabled(), 0);
  EXPECT_EQ(c->GetChannel(1)->GetEnabled(), 1);
}

// For each hostile file, Load must return false, fill the error and leave the saved bytes exactly
// as before the attempt.
TEST(Document, HostileFilesFailCleanly) {
  auto good = MakeProduct();
  const auto base = Records(*good);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

  files.push_back({"empty", {}});
  // Two copies of the eight records give sixteen entries, more than the product has channels.
  files.push_back({"sixteen entries", [&] {
                     auto r = base;
                     r.insert(r.end(), base.begin(), base.end());
                     return File(r);
                   }()});
  // A count made of six FF bytes, with no objects after it.
  files.push_back({"huge count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})});
  files.push_back({"wrong class", [&] {
                     plat::ArchiveWriter ar;
                     ar.Count(1);
                     ar.BeginObject("CProductKLX300", 0);
                     document_file::WriteRecord(ar, base[0]);
                     return ar.Data();
                   }()});
  // The right class name under schema 1, where a default save writes 0.
  files.push_back({"other schema", [&] {
                     plat::ArchiveWriter ar;
                     ar.Count(1);
                     ar.BeginObject("CChannelKLX300", 1);
                     document_file::WriteRecord(ar, base[0]);
                     return ar.Data();
                   }()});
  files.push_back({"null entry", [&] {
                     plat::ArchiveWriter ar;
                     ar.Count(1);
                     ar.NullObject();
                     return ar.Data();
                   }()});
  files.push_back({"back reference", [&] {
                     auto f = File({base[0]});
                     // Byte 0 is the entry count.
                     f[0] = 2;  // two entries, the second a reference to the first object
                     Append(f, Bytes({0x02, 0x00}));
                     return f;
                   }()});
  // The bad value always sits in the second record, after a good first one, so the load fails
  // partway through the list.
  const auto mutate = [&](const char* what, auto change) {
    auto r = base;
    change(r[1]);
    files.push_back({what, File(r)});
  };
  // The table holds 14 entries, indexes 0 to 13, so 14 is one past the end.
  mutate("volts/div index", [](ChannelFileRecord& r) { r.voltIndex = 14; });
  mutate("negative probe", [](ChannelFileRecord& r) { r.probe = -1; });
  mutate("coupling", [](ChannelFileRecord& r) { r.coupling = 3; });
  mutate("bandwidth", [](ChannelFileRecord& r) { r.bandwidthLimit = 2; });
  mutate("adjust", [](ChannelFileRecord& r) { r.fineCoarse = 7; });
  // Eight channels give indexes 0 to 7.
  mutate("channel index", [](ChannelFileRecord& r) { r.index = 8; });
  // Index 0 repeats the first record's index.
  mutate("duplicate index", [](ChannelFileRecord& r) { r.index = 0; });
  mutate("table too long", [](ChannelFileRecord& r) {
    // This grows the map to 100 entries against the usual 14.
    for (int i = 0; i < 100; ++i) r.voltValues[i] = i;
  });
  mutate("name too long", [](ChannelFileRecord& r) { r.name.assign(300, 'x'); });

  // Every truncation of a good file.
  const auto whole = File(base);
  // Prefixes of 0, 7, 14 and so on bytes. The full file is never included, and the empty prefix
  // repeats the "empty" case.
  for (size_t n = 0; n < whole.size(); n += 7)
    files.push_back({"truncated at " + std::to_string(n), std::vector<uint8_t>(whole.begin(), whole.begin() + n)});

  auto p = MakeProduct();
  // This makes the model differ from a default product, so a failed load that reset channels would
  // show up in the comparison.
  p->GetChannel(1)->SetEnabled(0);  // something to keep
  const auto before = Save(*p);
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    std::string error;
    EXPECT_FALSE(Load(*p, bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Save(*p), before);
  }
}

TEST(Document, BaseProductStoresNothing) {
  // A base product has no channels to store, so its save is empty, without even a count.
  CProduct p;
  p.Init();
  EXPECT_TRUE(document_file::Save(p).empty());
}
