// USB hot-plug: the frame's filter on device-interface names, the lookup in
// the device database, the connect request after the wait (a timer) and the
// disconnect request, over a fake watcher; the hot-plug identifier setting.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include <platform/devnotify/devnotify.h>

#include "frame_fixture.h"

namespace scope::ui::testing {
namespace {

// kArrive and kRemove come from the platform constants so the fake fires the codes the frame
// reacts to; kConnect and kDisconnect are the only ids the tests expect the frame to post to the
// communication thread.
constexpr std::uint32_t kArrive = plat::DBT_DEVICEARRIVAL;
constexpr std::uint32_t kRemove = plat::DBT_DEVICEREMOVECOMPLETE;
constexpr std::uint32_t kConnect = 1273;
constexpr std::uint32_t kDisconnect = 1274;

// kName is a device-interface path whose number-sign segments carry the identifier and serial, and
// kInstance is the database instance id it has to match. The table cases expect the serial to
// match in either case ("sn1") but the identifier only in upper case.
const std::string kName = "\\\\?\\USB#VID_1209&PID_0002#SN1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::string kInstance = "USB\\VID_1209&PID_0002\\SN1";

// Builds one database record. A nullopt field stands for a property the database could not read;
// id_error is the text the frame is expected to put in a message box when instance_id is missing.
plat::DeviceInfo Info(std::optional<std::string> id, std::optional<std::string> friendly,
                      std::optional<std::string> desc, std::string id_error = "") {
  plat::DeviceInfo d;
  d.instance_id = std::move(id);
  d.instance_id_error = std::move(id_error);
  d.friendly_name = std::move(friendly);
  d.device_description = std::move(desc);
  return d;
}

// Records every GetClassDevs call in asked so tests can check its enumerator and flags. It returns
// the devices set, or nullopt with fail_text when fail is set.
class FakeDatabase final : public plat::IDeviceDatabase {
 public:
  std::optional<plat::DeviceInfoSet> GetClassDevs(const std::string& enumerator, unsigned flags,
                                                  std::string* error) override {
    asked.push_back({enumerator, flags});
    // The "no device set" case expects the frame to show fail_text behind the prefix
    // "SetupDiGetClassDevs(): " and to post nothing.
    if (fail) {
      *error = fail_text;
      return std::nullopt;
    }
    return devices;
  }
  struct Ask {
    std::string enumerator;
    unsigned flags;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of Ask in one check.
    bool operator==(const Ask&) const = default;
  };
  std::vector<Ask> asked;
  plat::DeviceInfoSet devices;
  bool fail = false;
  std::string fail_text;
};

// Reports what the test fires, like the libusb watcher, through the callback.
class FakeWatcher final : public plat::IDeviceWatcher {
 public:
  // With no database given, lookups go to the watcher's own fake member, which tests reach as
  // watcher->fake. With a UsbDeviceTable given, fake is unused.
  explicit FakeWatcher(plat::IDeviceDatabase* db = nullptr) : db_(db ? db : &fake) {}
  // gone points at a fixture flag, so a test can see when the frame destroys the watcher it owns.
  ~FakeWatcher() override {
    if (gone) *gone = true;
  }
  // With accept false the callback is not stored and registration reports failure, as a refusing
  // platform watcher would.
  bool Register(plat::DeviceEventCallback cb) override {
    if (!accept) return false;
    cb_ = std::move(cb);
    return true;
  }
  void Unregister() override { cb_ = nullptr; }
  plat::IDeviceDatabase& Database() override { return *db_; }

  // ASSERT_TRUE in a void helper only leaves Fire. The failure is still recorded, but the calling
  // test goes on.
  void Fire(std::uint32_t event, const plat::DeviceInterfaceBroadcast& r) {
    ASSERT_TRUE(cb_);
    cb_(event, r);
  }
  // Builds the broadcast from a bare name, with a device-interface type unless a case passes
  // another type (the table's type 3 row).
  void Fire(std::uint32_t event, const std::string& name, std::uint32_t type = plat::DBT_DEVTYP_DEVICEINTERFACE) {
    plat::DeviceInterfaceBroadcast r;
    r.dbcc_devicetype = type;
    r.dbcc_name = name;
    Fire(event, r);
  }

  FakeDatabase fake;
  bool accept = true;
  bool* gone = nullptr;

 private:
  plat::IDeviceDatabase* db_;
  plat::DeviceEventCallback cb_;
};

// Runs the frame's event loop until done() or the deadline.
bool RunUntil(const std::function<bool()>& done, int ms) {
  // Polls done() between event-loop passes 2 ms apart. It checks done() once more after the loop,
  // so a condition met on the last pass still counts; on timeout it returns false.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

class HotPlugTest : public FrameTest {
 protected:
  // Creates a frame whose watcher factory hands out a FakeWatcher. delay_ms is the wait before a
  // connect is posted; db, if set, replaces the fake database.
  void MakeHotPlug(int delay_ms = 20, plat::IDeviceDatabase* db = nullptr) {
    FrameOptions o = TestOptions();
    o.hotplug_connect_delay_ms = delay_ms;
    // The factory runs only when watch is true. It keeps a raw pointer to the newest watcher,
    // which the frame owns, so watcher dangles between frame.reset() and the next MakeHotPlug.
    o.device_watcher = [this, db] {
      ++factory_calls;
      auto w = std::make_unique<FakeWatcher>(db);
      w->accept = watcher_accepts;
      w->gone = &watcher_gone;
      watcher = w.get();
      return w;
    };
    o.watch_usb_devices = watch;
    frame = std::make_unique<CMainFrame>(o);
    frame->SetWorkerLink(&workers);
    frame->InitAfterShow(&model);
    // Drains whatever start-up posted, so tests see only posts caused by notifications. It also
    // leaves the model disconnected with type 0, the state in which the table cases expect an
    // arrival to connect.
    workers.Take();
    model.connected = false;
    model.connType = 0;
  }

  // Fires the event and lets the frame handle it and any wait end.
  void Settle(int ms = 150) {
    // The condition never holds, so this always runs the full time. 150 ms outlasts the default 20
    // ms wait, so a pending connect is posted before the checks.
    RunUntil([] { return false; }, ms);
  }

  // All four flags are read when MakeHotPlug builds the frame; changing them later affects only
  // the next frame.
  FakeWatcher* watcher = nullptr;
  int factory_calls = 0;
  bool watcher_accepts = true;
  bool watcher_gone = false;
  bool watch = true;
};

// One table row: the setup applied to model and database, the event fired, and the post ids and
// message-box texts expected afterwards.
struct NotificationCase {
  const char* what;
  std::uint32_t event;
  std::string name;
  std::function<void(FakeModel&, FakeDatabase&)> setup;
  std::vector<std::uint32_t> posts;  // ids posted to the communication thread
  std::vector<std::string> boxes;
  std::uint32_t type = plat::DBT_DEVTYP_DEVICEINTERFACE;
};

TEST_F(HotPlugTest, NotificationsTable) {
  // The unrelated device comes first, so a match has to look past the first record returned.
  const auto instrument = [](FakeModel&, FakeDatabase& db) {
    db.devices = {Info("USB\\VID_046D&PID_C077\\5&1A2B&0&1", std::nullopt, "USB Input Device"),
                  Info(kInstance, std::nullopt, "USB Test and Measurement Device")};
  };
  // Wraps a one-condition tweak around instrument, so each such row differs from the plain arrival
  // by exactly that condition.
  const auto then = [instrument](std::function<void(FakeModel&, FakeDatabase&)> more) {
    return [instrument, more](FakeModel& m, FakeDatabase& db) {
      instrument(m, db);
      more(m, db);
    };
  };
  // Across these rows a connect comes only from an arrival on a device interface whose name holds
  // the identifier after a number sign. The instance must also be in the set with a description
  // and no friendly name, and the model must be disconnected with type 0. A disconnect comes only
  // from a removal while connected with type 0.
  const std::vector<NotificationCase> cases = {
      {"instrument plugged in: connect over USB", kArrive, kName, instrument, {kConnect}, {}},
      {"serial in lower case in the name",
       kArrive,
       "\\\\?\\USB#VID_1209&PID_0002#sn1#{a5dcbf10}",
       instrument,
       {kConnect},
       {}},
      {"another device", kArrive, "\\\\?\\USB#VID_046D&PID_C077#5&1a2b&0&1#{a5dcbf10}", instrument, {}, {}},
      {"identifier in lower case", kArrive, "\\\\?\\USB#vid_1209&pid_0002#SN1#{a5dcbf10}", instrument, {}, {}},
      {"identifier at position 0",
       kArrive,
       "VID_1209&PID_0002#SN1#{a5dcbf10}",
       then([](FakeModel&, FakeDatabase& db) { db.devices.push_back(Info("1209&PID_0002\\SN1", std::nullopt, "d")); }),
       {},
       {}},
      {"already connected over USB",
       kArrive,
       kName,
       then([](FakeModel& m, FakeDatabase&) { m.connected = true; }),
       {},
       {}},
      {"connection type LAN", kArrive, kName, then([](FakeModel& m, FakeDatabase&) { m.connType = 1; }), {}, {}},
      {"connection type COM", kArrive, kName, then([](FakeModel& m, FakeDatabase&) { m.connType = 2; }), {}, {}},
      {"unplugged while connected over USB",
       kRemove,
       kName,
       then([](FakeModel& m, FakeDatabase&) { m.connected = true; }),
       {kDisconnect},
       {}},
      {"unplugged, LAN link",
       kRemove,
       kName,
       then([](FakeModel& m, FakeDatabase&) {
         // Connected but with type 1, so the removal posts nothing.
         m.connected = true;
         m.connType = 1;
       }),
       {},
       {}},
      {"friendly name",
       kArrive,
       kName,
       [](FakeModel&, FakeDatabase& db) { db.devices = {Info(kInstance, "Scope (USB)", "USB Device")}; },
       {},
       {}},
      {"neither name nor description",
       kArrive,
       kName,
       [](FakeModel&, FakeDatabase& db) { db.devices = {Info(kInstance, std::nullopt, std::nullopt)}; },
       {},
       {}},
      {"not in the database",
       kArrive,
       kName,
       [](FakeModel&, FakeDatabase& db) { db.devices = {Info("USB\\VID_1209&PID_0002\\SN2", std::nullopt, "d")}; },
       {},
       {}},
      {"name without a number sign", kArrive, "\\\\?\\USB VID_1209&PID_0002 SN1", instrument, {}, {}},
      {"not a device interface", kArrive, kName, instrument, {}, {}, 3},
      {"query-remove is not looked at", 0x8001, kName, instrument, {}, {}},
      {"no device set",
       kArrive,
       kName,
       [](FakeModel&, FakeDatabase& db) {
         // The set lookup fails: nothing is posted, and exactly one box is expected.
         db.fail = true;
         db.fail_text = "The data is invalid.";
       },
       {},
       {"SetupDiGetClassDevs(): The data is invalid."}},
      {"instance identifier unreadable",
       kArrive,
       kName,
       [](FakeModel&, FakeDatabase& db) {
         // The unreadable first record yields a box and no connect, although the second record
         // matches kInstance.
         db.devices = {Info(std::nullopt, std::nullopt, "d", "Access is denied."), Info(kInstance, std::nullopt, "d")};
       },
       {},
       {"SetupDiGetDeviceInstanceId(): Access is denied."}},
  };
  // Each row gets a fresh frame and drops it at the end, so a watcher, a pending wait or a box
  // from one row cannot reach the next.
  for (const NotificationCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeHotPlug();
    ASSERT_NE(watcher, nullptr);
    c.setup(model, watcher->fake);
    watcher->Fire(c.event, c.name, c.type);
    Settle();
    std::vector<std::uint32_t> ids;
    // Every post must go to the communication thread with both parameters zero; only the ids are
    // compared with the row.
    for (const auto& p : TakePosts()) {
      EXPECT_EQ(p.target, kComm);
      EXPECT_EQ(p.w, 0u);
      EXPECT_EQ(p.l, 0);
      ids.push_back(p.id);
    }
    EXPECT_EQ(ids, c.posts);
    EXPECT_EQ(messages, c.boxes);
    // messages belongs to the fixture and outlives the frame, so it is cleared by hand for each
    // row.
    messages.clear();
    frame.reset();
  }
}

TEST_F(HotPlugTest, TheDatabaseIsAskedForPresentDevicesOnArrivalAndAllOnRemoval) {
  MakeHotPlug();
  watcher->Fire(kArrive, kName);
  watcher->Fire(kRemove, kName);
  watcher->Fire(kArrive, "\\\\?\\VID_1209&PID_0002#x");    // no backslash: no enumerator
  watcher->Fire(kArrive, "\\\\?\\USB VID_1209&PID_0002");  // not a device path: not asked
  Settle(50);
  using Ask = FakeDatabase::Ask;
  // Four events give three asks. The arrival asks for "USB" with DIGCF_PRESENT, the removal for
  // "USB" without it, and the third name for an empty enumerator.
  EXPECT_EQ(watcher->fake.asked, (std::vector<Ask>{{"USB", plat::DIGCF_PRESENT | plat::DIGCF_ALLCLASSES},
                                                   {"USB", plat::DIGCF_ALLCLASSES},
                                                   {"", plat::DIGCF_PRESENT | plat::DIGCF_ALLCLASSES}}));
}

// The 2.5 s wait is a timer: the frame handles other events meanwhile, and
// the conditions are looked at when it ends.
TEST_F(HotPlugTest, TheWaitIsATimerAndTheConditionsAreReadWhenItEnds) {
  // A 2500 ms wait, far longer than the 50 ms tick, so the wait is still pending when the tick
  // fires.
  MakeHotPlug(2500);
  watcher->fake.devices = {Info(kInstance, std::nullopt, "USB Test and Measurement Device")};
  watcher->Fire(kArrive, kName);
  bool ticked = false;
  // The frame is the tick's context object. The tick firing while the wait is pending shows the
  // loop keeps running during the wait.
  QTimer::singleShot(50, frame.get(), [&] { ticked = true; });
  ASSERT_TRUE(RunUntil([&] { return ticked; }, 2000));
  EXPECT_TRUE(TakePosts().empty());  // still waiting, and the frame runs on
  // Another notification is handled during the wait.
  watcher->Fire(kRemove, kName);
  // The removal posts its disconnect at once, without waiting for the pending arrival's timer.
  ASSERT_TRUE(RunUntil([&] { return workers.Count() > 0; }, 2000));
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, kDisconnect, 0, 0}}));
  // The earlier arrival's connect still comes when its 2500 ms timer ends; the 6000 ms deadline
  // leaves room for that.
  ASSERT_TRUE(RunUntil([&] { return workers.Count() > 0; }, 6000));
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, kConnect, 0, 0}}));

  // Connected (by the user, say) while the wait ran: nothing.
  frame.reset();
  // A 100 ms wait; the model changes 20 ms in, and nothing is posted because the conditions are
  // read only when the timer ends.
  MakeHotPlug(100);
  watcher->fake.devices = {Info(kInstance, std::nullopt, "d")};
  watcher->Fire(kArrive, kName);
  RunUntil([] { return false; }, 20);
  model.connected = true;
  Settle(300);
  EXPECT_TRUE(TakePosts().empty());
  // The communication thread ended while the wait ran: nothing.
  model.connected = false;
  watcher->Fire(kArrive, kName);
  RunUntil([] { return false; }, 20);
  // Dropping the worker link mid-wait is also checked only when the timer ends, so nothing is
  // posted.
  frame->SetWorkerLink(nullptr);
  Settle(300);
  EXPECT_TRUE(TakePosts().empty());
}

// With no worker link, neither arrival nor removal posts anything, and no box is shown either.
TEST_F(HotPlugTest, NoCommunicationThreadNoRequest) {
  MakeHotPlug();
  watcher->fake.devices = {Info(kInstance, std::nullopt, "d")};
  frame->SetWorkerLink(nullptr);
  watcher->Fire(kArrive, kName);
  watcher->Fire(kRemove, kName);
  Settle();
  EXPECT_TRUE(TakePosts().empty());
  EXPECT_TRUE(messages.empty());
}

// The watcher's own records and table, end to end through the frame.
TEST_F(HotPlugTest, RecordsOfTheUsbTableFindTheirDevice) {
  // The table serves as the database, so the records the frame looks up are the ones the table
  // created from UsbDeviceInfo.
  plat::UsbDeviceTable table;
  MakeHotPlug(20, &table);
  plat::UsbDeviceInfo d;
  d.vendor_id = 0x1209;
  d.product_id = 0x0002;
  d.serial = "sn12ab";
  d.location = "1-4";
  d.usbtmc = true;
  // The value returned by Arrived for key 5 is fired as-is. The lower-case serial "sn12ab" still
  // leads to a connect.
  watcher->Fire(kArrive, table.Arrived(5, d));
  Settle();
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, kConnect, 0, 0}}));
  model.connected = true;
  // Left returns an optional, so removal is fired only for a key the table knows.
  const auto left = table.Left(5);
  ASSERT_TRUE(left.has_value());
  watcher->Fire(kRemove, *left);
  Settle(50);
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, kDisconnect, 0, 0}}));
  d.serial.clear();  // an instrument without a serial: known by its port
  watcher->Fire(kArrive, table.Arrived(6, d));
  // The model is changed after the arrival but before the loop runs; since the conditions are read
  // when the wait ends, the connect still comes.
  model.connected = false;
  Settle();
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, kConnect, 0, 0}}));
  EXPECT_TRUE(messages.empty());
}

// The factory is called once at creation, and destroying the frame destroys the watcher.
TEST_F(HotPlugTest, RegistrationAtCreation) {
  MakeHotPlug();
  EXPECT_EQ(factory_calls, 1);
  EXPECT_TRUE(frame->WatchesUsbDevices());
  frame.reset();
  EXPECT_TRUE(watcher_gone);

  // A failed registration is not reported; notifications then never come.
  watcher_accepts = false;
  watcher_gone = false;
  // A refused registration leaves WatchesUsbDevices false, and the frame destroys the watcher at
  // once.
  MakeHotPlug();
  EXPECT_FALSE(frame->WatchesUsbDevices());
  EXPECT_TRUE(watcher_gone);
  plat::DeviceInterfaceBroadcast r;
  r.dbcc_name = kName;
  // OnDeviceChange returns true for a broadcast and for null alike, yet neither leads to a post or
  // a box.
  EXPECT_TRUE(frame->OnDeviceChange(kArrive, &r));
  EXPECT_TRUE(frame->OnDeviceChange(kArrive, nullptr));
  Settle(50);
  EXPECT_TRUE(TakePosts().empty());
  EXPECT_TRUE(messages.empty());
  frame.reset();

  // With watching off, the factory is never called.
  watch = false;
  factory_calls = 0;
  MakeHotPlug();
  EXPECT_EQ(factory_calls, 0);
  EXPECT_FALSE(frame->WatchesUsbDevices());
}

// Invalid variants leave their key unwritten, so a row can test the default. sync flushes the
// values before ReadHotPlugDeviceIdentifier reads them.
void WriteIds(const QVariant& vendor, const QVariant& product) {
  QSettings s(kSettingsOrganization, kSettingsApplication);
  s.beginGroup(kSettingsGroup);
  if (vendor.isValid()) s.setValue(kHotPlugVendorKey, vendor);
  if (product.isValid()) s.setValue(kHotPlugProductKey, product);
  s.endGroup();
  s.sync();
}

TEST_F(HotPlugTest, IdentifierSettingIsValidated) {
  struct IdCase {
    QVariant vendor, product;
    const char* expected;
  };
  // Each half accepts exactly four hex digits and is upper-cased; any other value falls back to
  // its own default alone. For example "12345" drops only the vendor, and integer 4660 is read as
  // its decimal text "4660", not converted to hex.
  const std::vector<IdCase> cases = {
      {QVariant(), QVariant(), "VID_1209&PID_0002"},
      {QString("abcd"), QString("00eF"), "VID_ABCD&PID_00EF"},
      {QString("12345"), QString("0003"), "VID_1209&PID_0003"},
      {QString("12g4"), QString("003"), "VID_1209&PID_0002"},
      {QString(""), QString(" 003"), "VID_1209&PID_0002"},
      {QString("0x12"), QString("0003 "), "VID_1209&PID_0002"},
      {QString::fromUtf8("\xef\xbc\x91"
                         "234"),
       QString("0001"), "VID_1209&PID_0001"},  // full-width digit
      {123, 4660, "VID_1209&PID_4660"},
  };
  for (const IdCase& c : cases) {
    // Clears the keys so none written by an earlier row carry over.
    ClearSettings();
    WriteIds(c.vendor, c.product);
    EXPECT_EQ(ReadHotPlugDeviceIdentifier(), c.expected) << c.vendor.toString().toStdString();
  }

  // The frame filters on the identifier it read at creation.
  ClearSettings();
  WriteIds(QString("ABCD"), QString("1234"));
  // The identifier is read once, when the frame is created.
  MakeHotPlug();
  EXPECT_EQ(frame->HotPlugDeviceIdentifier(), "VID_ABCD&PID_1234");
  watcher->fake.devices = {Info(kInstance, std::nullopt, "d"), Info("USB\\VID_ABCD&PID_1234\\SN1", std::nullopt, "d")};
  watcher->Fire(kArrive, kName);
  Settle();
  // kName carries VID_1209 and is ignored now, although its instance is in the set.
  EXPECT_TRUE(TakePosts().empty());
  watcher->Fire(kArrive, "\\\\?\\USB#VID_ABCD&PID_1234#SN1#{a5dcbf10}");
  Settle();
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kComm, kConnect, 0, 0}}));
}

}  // namespace
}  // namespace scope::ui::testing
