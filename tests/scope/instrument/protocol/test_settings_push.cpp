// The settings push: every command identifier against the exact line it
// writes, the follow-up posts, the generator channel and hostile records.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "platform/trace/trace.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/dds.h"
#include "scope/model/core/horizontal.h"
#include "testsupport/comma_locale.h"

using brisolt::link::CDevice;
using scope::RecordingFrameLink;
using scope::ScopeMessageId;

namespace {

// Records every line that reaches the instrument. From the write at index
// `loseAt` of a drain on, the link is lost: the line does not go out.
class RecordingDevice : public CDevice {
 public:
  // Keeps the line only while the link is not lost, and returns false for the write that finds it
  // lost. The loss is latched: once the number of lines kept in this drain equals `loseAt`, `lost`
  // turns true and every later write is dropped until a test clears it. For example, with `loseAt`
  // 1 the first line is kept, and the second write sees size 1 and is lost. The default of -1
  // never matches, because a size is never negative.
  bool Write(std::string command) override {
    if (static_cast<int>(lines.size()) == loseAt) lost = true;
    if (!lost) lines.push_back(command);
    return !lost;
  }
  // Reports the same latched flag that `Write` sets, so the product sees the loss both from the
  // false return and from this query.
  bool LinkLost() const override { return lost; }
  std::vector<std::string> lines;
  // Both fields are public so that a test can arm a loss before a drain, and clear it again,
  // without going through the product.
  int loseAt = -1;
  bool lost = false;
};

// Points at the fixture's `trace` vector between SetUp and TearDown. While it is null, `TraceSink`
// drops each line, so trace output produced outside a test is never stored.
std::vector<std::string>* g_trace = nullptr;
void TraceSink(std::string_view line) {
  if (g_trace) g_trace->emplace_back(line);
}

// Chooses the payload that `Queue` attaches to a message. `None` attaches no payload at all, which
// the hostile cases use as a missing value.
enum class V { None, Double, Int64 };

// One record and what it must write: `w` and `l` are the wParam and lParam, and `kind` says which
// of `d` or `i` becomes the payload. The other one is ignored.
struct PushCase {
  uint32_t id;
  uint64_t w;
  int64_t l;
  V kind;
  double d;
  int64_t i;
  const char* line;  // nullptr: nothing written
};

// Each test gets a fresh product that writes to a `RecordingDevice`. Its posts go to `link` and
// its trace lines to `trace`. Tests queue records with `Queue` and push them with `Drain`.
class SettingsPush : public ::testing::Test {
 protected:
  // Every golden record's command line, in the locale the test set.
  void ExpectGoldenLines();
  // The raw device pointer is taken before the `unique_ptr` is moved into the product, because the
  // product owns the device from then on. The product is built on the fake `clock`, so the sleeps
  // it makes can be read back.
  void SetUp() override {
    product = CProductKLX300::Create(clock);
    auto d = std::make_unique<RecordingDevice>();
    device = d.get();
    product->SetDevice(std::move(d));
    scope::SetAppFrameLink(&link);
    g_trace = &trace;
    plat::SetDebugTraceSink(TraceSink);
  }
  // Detaches the trace sink before clearing `g_trace`, so no trace line can arrive through a sink
  // whose target is already gone. The frame link is unhooked last.
  void TearDown() override {
    plat::SetDebugTraceSink(nullptr);
    g_trace = nullptr;
    scope::SetAppFrameLink(nullptr);
  }
  // Builds the message from the identifier, wParam and lParam, and adds at most one payload as
  // `kind` selects. With `V::None` the message carries no heap value.
  void Queue(uint32_t id, uint64_t w, int64_t l, V kind = V::None, double d = 0, int64_t i = 0) {
    plat::Message m(id, w, l);
    if (kind == V::Double) m.payload = plat::MakePayload<double>(d);
    if (kind == V::Int64) m.payload = plat::MakePayload<int64_t>(i);
    product->QueueCommand(std::move(m));
  }
  // Clears the recorded lines first, so the result holds only this drain's writes and `loseAt`
  // counts from this drain's first write.
  std::vector<std::string> Drain() {
    device->lines.clear();
    product->SendQueuedSettings();
    return device->lines;
  }

  std::unique_ptr<CProductKLX300> product;
  RecordingDevice* device = nullptr;
  RecordingFrameLink link;
  brisolt::link::FakeLinkClock clock;
  std::vector<std::string> trace;
};

// Records that take their argument from the record alone, and those whose
// model state the fixture sets first (channels, timebase).
const PushCase kGolden[] = {
    {1139, 0, 0, V::None, 0, 0, "TRIGger:MODE EDGE"},
    {1139, 8, 0, V::None, 0, 0, "TRIGger:MODE UNDerthrow"},
    {1139, 13, 0, V::None, 0, 0, "TRIGger:MODE IIC"},
    {1140, 1, 0, V::None, 0, 0, "TRIGger:SWEep NORMal"},
    {1270, 0, 0, V::Int64, 0, 12500, "TIMebase:POSition 1.250000e-08"},
    {1270, 0, 0, V::Int64, 0, -2000000000000LL, "TIMebase:POSition -2.000000e+00"},
    {1279, 1, 0, V::None, 0, 0, "DISPlay:TYPE VECTors"},
    {1280, 2, 0, V::None, 0, 0, "TIMebase:MODE ROLL"},
    {1281, 3, 0, V::None, 0, 0, "ACQuire:TYPE HRESolution"},
    {1282, 1, 0, V::None, 0, 0, "TIMebase:XY:YSOUrce CHANnel1"},
    {1282, 0, 3, V::None, 0, 0, "TIMebase:XY:XSOUrce CHANnel4"},
    {1283, 5, 0, V::None, 0, 0, "ACQuire:AVERages 128"},
    {1285, 0, 0, V::None, 0, 0, ":ACQuire:MDEPth 8000"},
    {1286, 64000, 0, V::None, 0, 0, ":ACQuire:MDEPth 64000"},
    {1278, 0, 0, V::None, 0, 0, "STOP"},
    {1278, 2, 0, V::None, 0, 0, "RUN"},
    {1284, 0, 0, V::None, 0, 0, "AUToscale"},
    {1287, 5, 0, V::None, 0, 0, ":SOURce1:OUTPut 1"},
    {1287, 0, 0, V::None, 0, 0, ":SOURce1:OUTPut 0"},
    {1288, 9, 0, V::None, 0, 0, ":SOURce1:FUNCtion ARB4"},
    {1289, 0, 0, V::Double, 1000.0, 0, ":SOURce1:FREQuency 1.000000e+03"},
    {1290, 0, 0, V::Double, 2.5, 0, ":SOURce1:VOLTage 2.500000e+00"},
    {1291, 0, 0, V::Double, 1.0, 0, nullptr},
    {1293, 513, 0, V::None, 0, 0, ":LA:POD2:DISPlay 1"},
    {1293, 1024, 0, V::None, 0, 0, ":LA:POD4:DISPlay 0"},
    {1294, 3, 1500000, V::None, 0, 0, ":LA:POD3:THReshold 1.500000"},
    {1294, 1, -250000, V::None, 0, 0, ":LA:POD1:THReshold -0.250000"},
    // Edge
    {1143, 4, 0, V::None, 0, 0, "TRIGger:EDGe:SOURce EXT"},
    {1144, 1, 0, V::None, 0, 0, "TRIGger:EDGe:SLOPe FALLing "},
    {1144, 2, 0, V::None, 0, 0, "TRIGger:EDGe:SLOPe EITHer"},
    {1146, 0, 0, V::Double, -250.0, 0, "TRIGger:EDGe:LEVel -2.500000e-01"},
    // Pulse
    {1149, 3, 0, V::None, 0, 0, "TRIGger:PULSe:SOURce CHANnel4"},
    {1150, 1, 0, V::None, 0, 0, "TRIGger:PULSe:POLarity NEGAtive"},
    {1151, 2, 0, V::None, 0, 0, "TRIGger:PULSe:WHEN GREAt"},
    {1152, 0, 0, V::Int64, 0, 250, "TRIGger:PULSe:WIDth 2.500000e-07"},
    {1154, 0, 0, V::Double, 1200.0, 0, "TRIGger:PULSe:LEVel 1.200000e+00"},
    // Video
    {1157, 0, 0, V::None, 0, 0, "TRIGger:VIDeo:SOURce CHANnel1"},
    {1158, 0, 0, V::None, 0, 0, "TRIGger:VIDeo:POLarity POSItive"},
    {1159, 1, 0, V::None, 0, 0, "TRIGger:VIDeo:STANdard PAL"},
    {1160, 4, 0, V::None, 0, 0, "TRIGger:VIDeo:MODE AllFileds"},
    {1161, 625, 0, V::None, 0, 0, ":TRIGger:VIDeo:LINE 625"},
    {1163, 0, 0, V::Double, 0.0, 0, "TRIGger:VIDeo:LEVel 0.000000e+00"},
    // Slope
    {1166, 1, 0, V::None, 0, 0, "TRIGger:SLOPe:SOURce CHANnel2"},
    {1167, 1, 0, V::None, 0, 0, "TRIGger:SLOPe:POLarity NEGAtive"},
    {1168, 3, 0, V::None, 0, 0, "TRIGger:SLOPe:WHEN LESS"},
    {1169, 0, 0, V::Int64, 0, 1000000000, "TRIGger:SLOPe:TIME 1.000000e+00"},
    {1171, 5, 0, V::Double, 150.0, 0, "TRIGger:SLOPe:BLEVel 1.500000e-01"},
    {1171, 4, 0, V::Double, -150.0, 0, "TRIGger:SLOPe:ALEVel -1.500000e-01"},
    // Overtime
    {1174, 2, 0, V::None, 0, 0, "TRIGger:TIMeout:SOURce CHANnel3"},
    {1175, 0, 0, V::None, 0, 0, ":TRIGger:TIMeout:SLOPe POSItive"},
    {1176, 0, 0, V::Int64, 0, 40, ":TRIGger:TIMeout:TIMe 4.000000e-08"},
    {1178, 0, 0, V::Double, 50.0, 0, "TRIGger:TIMeout:LEVel 5.000000e-02"},
    // Window
    {1181, 0, 0, V::None, 0, 0, "TRIGger:WINDOw:SOURce CHANnel1"},
    {1183, 1, 0, V::Double, -3000.0, 0, "TRIGger:WINDOw:BLEVel -3.000000e+00"},
    {1183, 6, 0, V::Double, 10.0, 0, "TRIGger:WINDOw:ALEVel 1.000000e-02"},
    // Pattern
    {1186, 1, 0, V::None, 0, 0, "TRIGger:LOGIc:WHEN OR"},
    {1187, 2, 0, V::None, 0, 0, "TRIGger:LOGIC:ACT:LEVEl CHANnel3"},
    {1188, 0, 3, V::None, 0, 0, ":TRIGger:PATTern:PATTern R"},
    {1188, 2, 0, V::None, 0, 0, ":TRIGger:PATTern:PATTern X,X,H"},
    {1188, 3, 5, V::None, 0, 0, ":TRIGger:PATTern:PATTern X,X,X,D"},
    {1190, 3, 0, V::Double, 500.0, 0, ":TRIGger:PATTern:LEVel CHANnel4, 5.000000e-01"},
    // Interval
    {1193, 0, 0, V::None, 0, 0, "TRIGger:INTERVAl:SOURce CHANnel1"},
    {1194, 1, 0, V::None, 0, 0, "TRIGger:INTERVAl:SLOp FALLing"},
    {1195, 1, 0, V::None, 0, 0, "TRIGger:INTERVAl:WHEN NEQUal"},
    {1196, 0, 0, V::Int64, 0, 15000, "TRIGger:INTERVAl:TIME 1.500000e-05"},
    {1198, 0, 0, V::Double, 100.0, 0, "TRIGger:INTERVAl:ALEVel 1.000000e-01"},
    // Under amplitude
    {1201, 3, 0, V::None, 0, 0, "TRIGger:RUNT:SOURce CHANnel4"},
    {1202, 0, 0, V::None, 0, 0, "TRIGger:RUNT:POLarity POSItive"},
    {1203, 0, 0, V::None, 0, 0, "TRIGger:RUNT:WHEN EQUAl"},
    {1204, 0, 0, V::Int64, 0, 8, "TRIGger:RUNT:TIME 8.000000e-09"},
    {1206, 7, 0, V::Double, 20.0, 0, "TRIGger:RUNT:BLEVel 2.000000e-02"},
    // UART
    {1210, 1, 0, V::None, 0, 0, "TRIGger:UART:SOURce CHANnel2"},
    {1211, 1, 0, V::None, 0, 0, "TRIGger:UART:IDLe Low"},
    {1212, 4, 0, V::None, 0, 0, "TRIGger:UART:CONdition COM_ERR"},
    {1213, 0, 0, V::Int64, 0, 115200, "TRIGger:UART:BAUd 115200"},
    {1214, 2, 0, V::None, 0, 0, "TRIGger:UART:PARIty EVEN"},
    {1215, 3, 0, V::None, 0, 0, "TRIGger:UART:WIDTh 8"},
    {1216, 255, 0, V::None, 0, 0, "TRIGger:UART:DATA 255"},
    {1217, 2, 0, V::None, 0, 0, "TRIGger:UART:WHEN GREAt"},
    {1219, 0, 0, V::Double, 1650.0, 0, "TRIGger:UART:LEVel 1.650000e+00"},
    // LIN
    {1222, 0, 0, V::None, 0, 0, "TRIGger:LIN:SOURce CHANnel1"},
    {1223, 0, 0, V::None, 0, 0, "TRIGger:LIN:IDLe HIGH"},
    {1224, 3, 66, V::None, 0, 0, "TRIGger:LIN:DATA 3 66"},
    {1225, 0, 0, V::Int64, 0, 19200, "TRIGger:LIN:BAUd 19200"},
    {1226, 1, 1, V::None, 0, 0, "TRIGger:LIN:VALId 1 1"},
    {1227, 60, 0, V::None, 0, 0, "TRIGger:LIN:ID 60"},
    {1228, 5, 0, V::None, 0, 0, "TRIGger:LIN:CONdition ID_DATA"},
    {1230, 0, 0, V::Double, -500.0, 0, "TRIGger:LIN:ALEVel -5.000000e-01"},
    // CAN
    {1233, 2, 0, V::None, 0, 0, "TRIGger:CAN:SOURce CHANnel3"},
    {1234, 0, 0, V::None, 0, 0, "TRIGger:CAN:IDLe LOW"},
    {1235, 2, 170, V::None, 0, 0, "TRIGger:CAN:DATA 2 170"},
    {1236, 0, 0, V::Int64, 0, 1000000, "TRIGger:CAN:BAUd 1000000"},
    {1237, 0, 0, V::None, 0, 0, "TRIGger:CAN:VALId 0 0"},
    {1238, 0, 0, V::Int64, 0, 291, "TRIGger:CAN:ID 291"},
    {1238, 0, 0, V::Int64, 0, 0x1FFFFFFFFFLL, "TRIGger:CAN:ID 137438953471"},
    {1239, 8, 0, V::None, 0, 0, "TRIGger:CAN:CONdition FRAM_OVERLOAD"},
    {1239, 3, 0, V::None, 0, 0, "TRIGger:CAN:CONdition REMO/DATA_ID"},
    {1241, 0, 0, V::Double, 2000.0, 0, "TRIGger:CAN:ALEVel 2.000000e+00"},
    // SPI
    {1244, 0, 0, V::None, 0, 0, "TRIGger:SPI:SCL:SOURce CHANnel1"},
    {1245, 1, 0, V::None, 0, 0, "TRIGger:SPI:SDA:SOURce CHANnel2"},
    {1246, 1, 0, V::None, 0, 0, ":TRIGger:SPI:SLOPe  NEGative"},
    {1247, 0, 0, V::Int64, 0, 100, ":TRIGger:SPI:TIMeout  1.000000e-07"},
    {1248, 1, 0, V::None, 0, 0, "TRIGger:SPI:ACT:LEVEl SDA"},
    {1249, 0, 0, V::Int64, 0, 4294967295LL, "TRIGger:SPI:MASK 4294967295"},
    {1250, 0, 0, V::Int64, 0, -1, "TRIGger:SPI:DATA -1"},
    {1251, 4, 0, V::None, 0, 0, "TRIGger:SPI:WIDth 32"},
    {1253, 2, 0, V::Double, 1200.0, 0, "TRIGger:SPI:CLEVel 1.200000e+00"},
    {1253, 3, 0, V::Double, 1200.0, 0, "TRIGger:SPI:DLEVel 1.200000e+00"},
    // IIC
    {1256, 3, 0, V::None, 0, 0, "TRIGger:IIC:SCL:SOURce CHANnel4"},
    {1257, 2, 0, V::None, 0, 0, "TRIGger:IIC:SDA:SOURce CHANnel3"},
    {1258, 7, 1, V::None, 0, 0, "TRIGger:IIC:VALId 7 1"},
    {1259, 0, 0, V::None, 0, 0, "TRIGger:IIC:ACT:LEVEl SCL"},
    {1260, 7, 255, V::None, 0, 0, "TRIGger:IIC:DATA 7 255"},
    {1261, 80, 0, V::None, 0, 0, "TRIGger:IIC:ADDRess 80"},
    {1262, 5, 0, V::None, 0, 0, "TRIGger:IIC:WHEN RESTART"},
    {1264, 1, 0, V::Double, 3300.0, 0, "TRIGger:IIC:DLEVel 3.300000e+00"},
};

// Checks the golden records under the locale the process started with.
TEST_F(SettingsPush, EveryRecordWritesItsExactLine) { ExpectGoldenLines(); }

// A desktop locale with a decimal comma must not reach the instrument.
TEST_F(SettingsPush, EveryRecordWritesItsExactLineUnderACommaLocale) {
  // The comma locale stays active for the whole test. When the platform has no such locale the
  // test is skipped rather than passed.
  testsupport::ScopedCommaLocale comma;
  if (!comma) GTEST_SKIP() << testsupport::ScopedCommaLocale::kMissing;
  ExpectGoldenLines();
}

void SettingsPush::ExpectGoldenLines() {
  // Each record is queued and drained on its own, so a wrong line is reported against a single
  // identifier through `<< c.id`. `ASSERT_EQ` on the size stops the test before `lines[0]` is read
  // from an empty vector.
  for (const PushCase& c : kGolden) {
    Queue(c.id, c.w, c.l, c.kind, c.d, c.i);
    auto lines = Drain();
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u) << c.id;
      EXPECT_EQ(lines[0], c.line) << c.id;
    } else {
      // A case with a null line, such as 1291, must write nothing at all.
      EXPECT_TRUE(lines.empty()) << c.id;
    }
  }
}

// In these records the fields carry only a channel, an index or an offset. The text of each line
// comes from the channel and horizontal models that the test sets first.
TEST_F(SettingsPush, ChannelCommandsReadTheModel) {
  CChannel* ch1 = product->GetChannel(0);
  CChannel* ch2 = product->GetChannel(1);
  const int mv100 = ch1->FindVoltIndex(100.0);
  const int mv5 = ch2->FindVoltIndex(5.0);
  ASSERT_GE(mv100, 0);
  ASSERT_GE(mv5, 0);
  // With the 5 index and probe 1, the scale is written as 5.000e-02V: 5 × 10 = 50 mV, given in
  // volts.
  ch2->SetProbe(1);  // x10
  Queue(1127, 1, mv5);
  EXPECT_EQ(Drain(), std::vector<std::string>{"CHANnel2:SCALe 5.000e-02V"});

  ch1->SetVoltIndex(mv100);
  ch1->SetProbe(0);
  // In these two cases the channel is at the 100 index. The expected lines turn lParam 50 into 200
  // mV under probe 0, and −25 into −1000 mV under probe 1: a factor of 4 here, and 10 more for the
  // probe.
  Queue(1130, 0, 50);
  EXPECT_EQ(Drain(), std::vector<std::string>{"CHANnel1:OFFSet 2.000000e+02mV"});
  ch1->SetProbe(1);
  Queue(1130, 0, -25);
  // Two records drained together are written in the order they were queued. The probe record
  // writes the probe factor as 1.000e+01.
  Queue(1132, 0, 0);
  EXPECT_EQ(Drain(), (std::vector<std::string>{"CHANnel1:OFFSet -1.000000e+03mV", "CHANnel1:PROBe 1.000e+01"}));

  // The model is set before queueing. The records themselves carry zeros, so DISPlay OFF and
  // COUPling GND can only have come from `SetEnabled(0)` and `SetCoupling(2)`.
  ch1->SetEnabled(0);
  ch1->SetInvert(1);
  ch1->SetCoupling(2);
  ch1->SetBandwidthLimit(1);
  ch1->SetFineCoarse(1);
  for (uint32_t id : {1126u, 1136u, 1131u, 1134u, 1135u}) Queue(id, 0, 0);
  EXPECT_EQ(Drain(), (std::vector<std::string>{"CHANnel1:DISPlay OFF", "CHANnel1:INVert ON", "CHANnel1:COUPling GND",
                                               "CHANnel1:BWLimit ON", "CHANnel1:VERNier ON"}));

  CHorizontal* h = product->GetHorizontal();
  // Index found for 500 is written as 5.000000000000e-07, so 500 here stands for nanoseconds.
  h->SetTimebaseIndex(h->FindTimebaseIndex(500));
  Queue(1269, 0, 0);
  EXPECT_EQ(Drain(), std::vector<std::string>{"TIMebase:SCALe 5.000000000000e-07"});
}

// Every case must write nothing and trace a line that contains "skipped". The loop never reads the
// `line` field, so the text in the last case does not change what is checked.
TEST_F(SettingsPush, CodesOutsideTheirTablesAndMissingValuesWriteNothing) {
  const PushCase bad[] = {
      {1139, 14, 0, V::None, 0, 0, nullptr},  {1144, 3, 0, V::None, 0, 0, nullptr},
      {1143, 5, 0, V::None, 0, 0, nullptr},   {1149, 4, 0, V::None, 0, 0, nullptr},
      {1188, 4, 0, V::None, 0, 0, nullptr},   {1188, 0, 6, V::None, 0, 0, nullptr},
      {1188, 0, -1, V::None, 0, 0, nullptr},  {1239, 9, 0, V::None, 0, 0, nullptr},
      {1126, 4, 0, V::None, 0, 0, nullptr},   {1127, uint64_t(-1), 0, V::None, 0, 0, nullptr},
      {1146, 0, 0, V::None, 0, 0, nullptr},   {1146, 0, 0, V::Int64, 0, 5, nullptr},
      {1238, 0, 0, V::Double, 1, 0, nullptr}, {1270, 0, 0, V::None, 0, 0, nullptr},
      {1282, 2, 0, V::None, 0, 0, nullptr},   {1131, 0, 0, V::None, 0, 0, "CHANnel1:COUPling DC"},
  };
  // The coupling is set before the loop, so the 1131 case finds a model value outside the coupling
  // table.
  product->GetChannel(0)->SetCoupling(7);  // a value no table holds
  for (const PushCase& c : bad) {
    // Cleared for each case, so `front()` is the first trace line of this record's drain.
    trace.clear();
    Queue(c.id, c.w, c.l, c.kind, c.d, c.i);
    auto lines = Drain();
    EXPECT_TRUE(lines.empty()) << c.id << " w=" << c.w << " l=" << c.l;
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.front().find("skipped"), std::string::npos) << trace.front();
  }
}

// A record that writes nothing still traces, repeating the last text traced in the same drain. The
// first 1291 has no earlier text and traces "". Identifier 1292 traces "SOURce CHANnel2" without
// writing it, and the unknown 9999 repeats that text.
TEST_F(SettingsPush, TraceRepeatsTheLastTextForRecordsWithoutACommand) {
  Drain();
  EXPECT_TRUE(trace.empty());  // empty queue: no trace line
  Queue(1291, 0, 0, V::Double, 1.0);
  Queue(1140, 0, 0);
  Queue(1291, 0, 0, V::Double, 1.0);
  Queue(1292, 1, 0);
  Queue(9999, 0, 0);
  Drain();
  EXPECT_EQ(trace, (std::vector<std::string>{"", "TRIGger:SWEep AUTO", "TRIGger:SWEep AUTO", "SOURce CHANnel2",
                                             "SOURce CHANnel2"}));
  EXPECT_EQ(device->lines, std::vector<std::string>{"TRIGger:SWEep AUTO"});  // 1291, 1292: nothing sent
}

// The 1292 record with wParam 1 makes generator index 1 current, so the next output record writes
// SOURce2.
TEST_F(SettingsPush, GeneratorChannelIsTheOnePostedWith) {
  Queue(1292, 1, 0);
  Queue(1287, 5, 0);
  EXPECT_EQ(Drain(), std::vector<std::string>{":SOURce2:OUTPut 1"});
  EXPECT_EQ(product->GetDDS()->GetCurrentChannel(), 1);

  // The page switched to generator 3 after posting these for generator 1.
  plat::Message freq(1289, 0, plat::MakePayload<double>(50.0));
  // A record tagged with generator 0 writes SOURce1 even though the 1292 queued after it switches
  // the current generator to index 2. The untagged 1290 uses that current index and writes
  // SOURce3.
  brisolt::link::TagGeneratorChannel(freq, 0);
  product->QueueCommand(std::move(freq));
  Queue(1292, 2, 0);
  plat::Message fn(1288, 1, 0);
  brisolt::link::TagGeneratorChannel(fn, 0);
  product->QueueCommand(std::move(fn));
  Queue(1290, 0, 0, V::Double, 1.0);
  EXPECT_EQ(Drain(), (std::vector<std::string>{":SOURce1:FREQuency 5.000000e+01", ":SOURce1:FUNCtion SQU",
                                               ":SOURce3:VOLTage 1.000000e+00"}));
}

TEST_F(SettingsPush, FollowUpsPostTheirMessages) {
  // `Take` removes every recorded post, so each call to this helper also discards the posts of
  // other targets.
  auto ids = [&](RecordingFrameLink::Target t) {
    std::vector<uint32_t> out;
    for (auto& e : link.Take())
      if (e.target == t) out.push_back(e.msg.id);
    return out;
  };
  // Only some records post message 1277 to the communication target. The 1278 record with wParam 1
  // does, and the 1280 record with wParam 1 does. The 1278 records with wParam 0 and 2, which
  // write STOP and RUN in the golden table, post nothing.
  Queue(1278, 1, 0);
  Drain();
  EXPECT_EQ(ids(RecordingFrameLink::Target::Comm), std::vector<uint32_t>{1277});
  Queue(1278, 0, 0);
  Queue(1278, 2, 0);
  Drain();
  EXPECT_TRUE(ids(RecordingFrameLink::Target::Comm).empty());
  Queue(1280, 1, 0);
  Drain();
  EXPECT_EQ(ids(RecordingFrameLink::Target::Comm), std::vector<uint32_t>{1277});

  // Emptied so that `Sleeps` lists only the autoscale wait of 5500 ms, which comes before its 1277
  // post.
  clock.ClearSleeps();
  Queue(1284, 0, 0);
  Drain();
  EXPECT_EQ(clock.Sleeps(), std::vector<int>{5500});
  EXPECT_EQ(ids(RecordingFrameLink::Target::Comm), std::vector<uint32_t>{1277});

  // The single-capture record clears the run state from 1 to 0 and marks a capture pending. It
  // then posts two messages in order: 1278 with wParam 0 to the frame, then 1305 to the data
  // target.
  product->m_nRunState = 1;
  product->m_notifyWindow = 77;
  Queue(1141, 0, 0);
  EXPECT_EQ(Drain(), std::vector<std::string>{"TRIGger:SWEep SINGle"});
  EXPECT_EQ(product->m_nRunState.load(), 0);
  EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::Pending);
  auto all = link.Take();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].target, RecordingFrameLink::Target::Frame);
  EXPECT_EQ(all[0].msg.id, 1278u);
  EXPECT_EQ(all[0].msg.wParam, 0u);
  EXPECT_EQ(all[1].target, RecordingFrameLink::Target::Data);
  EXPECT_EQ(all[1].msg.id, 1305u);

  // The run state is already 0, so no frame post is expected. The 1305 post and the pending mark
  // still happen.
  product->m_nSinglePending = SingleCapture::None;
  Queue(1141, 0, 0);  // stopped: no run-state post
  Drain();
  EXPECT_EQ(ids(RecordingFrameLink::Target::Data), std::vector<uint32_t>{1305});
  EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::Pending);
}

// A lost link takes nothing: the record whose line did not go out stays
// first in the queue, with those after it and their values, and its
// follow-up waits; the next drain on a live link sends them all in order.
TEST_F(SettingsPush, RecordsALostLinkDidNotTakeStayQueuedInOrder) {
  // Each case drains four records: scale, coupling, single capture and generator frequency.
  struct LossCase {
    const char* name;
    int loseAt;  // the write that finds the link lost; 0: lost before the drain
    std::vector<std::string> before;
  };
  const LossCase cases[] = {
      {"lost at the second line", 1, {"CHANnel2:SCALe 2.000e+00V"}},
      {"lost before the drain", 0, {}},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The queue, the pending mark and the link's posts are reset, so the second case starts from
    // the same state as the first.
    product->GetCommandQueue().clear();
    product->m_nSinglePending = SingleCapture::None;
    link.Take();
    CChannel* ch1 = product->GetChannel(0);
    ch1->SetCoupling(1);
    Queue(1127, 1, ch1->FindVoltIndex(2000.0));
    Queue(1131, 0, 1);
    Queue(1141, 0, 0);
    Queue(1289, 0, 0, V::Double, 2500.0);
    // `lost` is cleared before `loseAt` is armed. With 1, the scale line goes out and the coupling
    // write finds the link lost. With 0, the very first write already matches, so nothing goes
    // out.
    device->lost = false;
    device->loseAt = c.loseAt;
    EXPECT_EQ(Drain(), c.before);
    const auto& queue = product->GetCommandQueue();
    // The records left are those from the first lost one on: 3 when one line went out, 4 when none
    // did.
    ASSERT_EQ(queue.size(), 4 - c.before.size());
    EXPECT_EQ(queue.front().id, c.before.empty() ? 1127u : 1131u);
    // The last record is the frequency record, and its double payload must still hold 2500.
    const double* frequency = queue.back().PayloadAs<double>();
    EXPECT_TRUE(frequency != nullptr && *frequency == 2500.0);
    // The single-capture record sat behind the lost line, so it neither set the pending mark nor
    // posted 1305.
    EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::None);  // the single capture did not go out
    for (auto& e : link.Take()) EXPECT_NE(e.msg.id, 1305u);

    // On a live link the next drain sends every record left, in its original order. When nothing
    // went out before, the scale line comes first.
    device->lost = false;
    device->loseAt = -1;
    std::vector<std::string> after = {"CHANnel1:COUPling AC", "TRIGger:SWEep SINGle",
                                      ":SOURce1:FREQuency 2.500000e+03"};
    if (c.before.empty()) after.insert(after.begin(), "CHANnel2:SCALe 2.000e+00V");
    EXPECT_EQ(Drain(), after);
    EXPECT_TRUE(product->GetCommandQueue().empty());
    EXPECT_EQ(product->m_nSinglePending.load(), SingleCapture::Pending);
  }
}

}  // namespace
