// The frame and the view bound to the application's real product.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>

#include <fake/fake_instrument.h>
#include <fake/fake_setup.h>
#include <fake/fake_waveforms.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <scope/instrument/math_calculate.h>
#include <scope/instrument/product.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/trigger/cursor_meas.h>
#include <scope/model/trigger/trigger.h>
#include <scope/model/trigger/trigger_modes_analog.h>

#include "frame_fixture.h"
#include "other_session_document.h"
#include "scope/ui/commands.h"
#include "scope/ui/dialogs.h"
#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"
#include "scope/ui/startup.h"
#include "scope/ui/toolbars.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/special_files.h"

namespace scope::ui::testing {
namespace {

class ProductTest : public FrameTest {
 protected:
  void MakeWithProduct() {
    product = CreateProductModel();
    ASSERT_NE(product, nullptr);
    const FrameOptions o = TestOptions();
    frame = std::make_unique<CMainFrame>(o);
    frame->SetWorkerLink(&workers);
    frame->InitAfterShow(product.get());
  }
  std::unique_ptr<IScopeModel> product;
};

TEST_F(ProductTest, TheProductFillsTheToolbars) {
  MakeWithProduct();
  EXPECT_EQ(product->AnalogChannelCount(), 4);
  auto* v = frame->VerticalToolBar();
  for (int ch = 0; ch < 4; ++ch) {
    QComboBox* volts = v->Combo(std::array{32777, 32779, 32780, 32781}[ch]);
    EXPECT_GT(volts->count(), 0);
    EXPECT_EQ(volts->currentIndex(), product->VoltDivIndex(ch));
  }
  auto* t = frame->TriggerToolBar();
  EXPECT_EQ(t->Combo(32787)->count(), 33);
  EXPECT_EQ(t->Combo(32787)->currentIndex(), product->TimebaseIndex());
  EXPECT_EQ(t->Combo(32810)->count(), 5);
  EXPECT_EQ(t->Combo(32810)->itemText(0).toStdString(), product->ChannelName(0));
  EXPECT_EQ(t->Combo(32810)->itemText(4).toStdString(), "EXT");
  EXPECT_TRUE(frame->Commands().IsEnabled(32810));  // Edge after the defaults
}

TEST_F(ProductTest, LanguageChangeRelabelsTheChannelTexts) {
  WriteFile(langDir.path() + "/de.lug", "[App]\r\n10001=AUS\r\n10006=Grob\r\n10007=Fein\r\n");
  MakeWithProduct();
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(product->BandwidthTexts(ch).at(0), "OFF");
  frame->Commands().Execute(9001);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(product->BandwidthTexts(ch).at(0), "AUS") << ch;
    const auto fine = product->FineCoarseTexts(ch);
    ASSERT_EQ(fine.size(), 2u);
    EXPECT_EQ(fine[0], "Grob");
    EXPECT_EQ(fine[1], "Fein");
  }
}

TEST_F(ProductTest, TheViewShowsTheScreenBitmapAndSavesIt) {
  MakeWithProduct();
  CBrisoltView* view = frame->View();
  view->resize(500, 400);
  view->RenderNow();
  const QImage frame_image = view->LastFrame();
  ASSERT_FALSE(frame_image.isNull());
  EXPECT_EQ(frame_image.size(), QSize(500, 400));
  EXPECT_EQ(frame_image.format(), QImage::Format_RGB32);
  EXPECT_EQ(frame_image.pixel(1, 1), qRgb(0, 0, 0));  // black screen background

  QTemporaryDir dir;
  const QString png = dir.path() + "/a.png", bmp = dir.path() + "/b.BMP", inv = dir.path() + "/c.png";
  ASSERT_TRUE(view->SaveImage(png, false));
  ASSERT_TRUE(view->SaveImage(bmp, false));
  ASSERT_TRUE(view->SaveImage(inv, true));
  EXPECT_FALSE(view->SaveImage(dir.path() + "/d.gif", false));
  EXPECT_FALSE(view->SaveImage(dir.path() + "/e", false));
  EXPECT_FALSE(view->SaveImage(dir.path() + "/missing/f.png", false));
  const QImage a(png), b(bmp), c(inv);
  ASSERT_EQ(a.size(), frame_image.size());
  ASSERT_EQ(c.size(), frame_image.size());
  for (int y = 0; y < a.height(); y += 7)
    for (int x = 0; x < a.width(); x += 5) {
      const QRgb p = frame_image.pixel(x, y);
      ASSERT_EQ(a.pixel(x, y), p);
      ASSERT_EQ(b.pixel(x, y), p);
      ASSERT_EQ(c.pixel(x, y), qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)));
    }
}

TEST_F(ProductTest, SavedDocumentsOpenAgain) {
  MakeWithProduct();
  QTemporaryDir dir;
  frame->SetDocumentPath(dir.path() + "/setup.spj");
  ASSERT_TRUE(frame->Commands().Execute(57603));
  ASSERT_TRUE(QFile::exists(dir.path() + "/setup.spj"));
  CBrisoltDoc doc;
  QString error;
  EXPECT_TRUE(doc.Open(dir.path() + "/setup.spj", &error)) << error.toStdString();
  frame->SetDocumentPath(dir.path() + "/missing/setup.spj");
  messages.clear();
  EXPECT_FALSE(frame->SaveDocument());
  EXPECT_EQ(messages.size(), 1u);
}

// A document save whose write fails (the disk is full) leaves the document
// that was there as it was and nothing beside it, and says so; the next
// save with room replaces it.
TEST_F(ProductTest, AFailedDocumentSaveLeavesTheOldDocument) {
  MakeWithProduct();
  QTemporaryDir dir;
  const QString path = dir.path() + "/setup.spj";
  frame->SetDocumentPath(path);
  ASSERT_TRUE(frame->SaveDocument());
  const std::string old_bytes = FileBytes(path);
  ASSERT_GT(old_bytes.size(), 256u);
  ProductOf(product.get())->GetChannel(0)->SetVoltIndex(3);
  messages.clear();
  {
    testsupport::FileSizeLimit full(256);
    if (!full.Active()) GTEST_SKIP() << full.SkipReason();
    EXPECT_FALSE(frame->SaveDocument());
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find(std::strerror(EFBIG)), std::string::npos) << messages[0];
  EXPECT_EQ(FileBytes(path), old_bytes);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("setup.spj")});
  ASSERT_TRUE(frame->SaveDocument());
  EXPECT_NE(FileBytes(path), old_bytes);
}

// Saving the document onto a pipe, a link to a device or a folder is
// refused at once with the reason, and the entry stays what it was.
TEST_F(ProductTest, ADocumentSaveOntoAPipeADeviceOrAFolderIsRefused) {
  MakeWithProduct();
  QTemporaryDir dir;
  const auto special = testsupport::MakeSpecialFiles(dir.path().toStdString(), ".spj");
  if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
  for (const auto& f : special) {
    SCOPED_TRACE(f.kind);
    struct stat before {};
    ASSERT_EQ(::lstat(f.path.c_str(), &before), 0);
    frame->SetDocumentPath(QString::fromStdString(f.path));
    messages.clear();
    EXPECT_FALSE(frame->SaveDocument());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("This is not a regular file (a folder, a device or a pipe)."), std::string::npos)
        << messages[0];
    struct stat after {};
    ASSERT_EQ(::lstat(f.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

TEST_F(ProductTest, DraggingAChannelMarkerOfTheProduct) {
  MakeWithProduct();
  CBrisoltView* view = frame->View();
  view->resize(700, 500);
  view->RenderNow();
  const POINT m = product->ChannelMarker(0);
  const RECT g = product->GridRect();
  ASSERT_LT(m.x, g.left);  // the markers sit left of the grid
  auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  };
  const QPoint start(m.x, m.y), to(m.x, m.y - 25);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  const int want = product->ScreenYToPosition(0, POINT{to.x(), to.y()});
  EXPECT_NE(want, product->ChannelPosition(0));
  EXPECT_EQ(TakePosts(), (std::vector<Posted>{{kData, 1129, 0, want}, {kData, 1130, 0, want}}));
}

TEST_F(ProductTest, DocumentsThatFailToLoadAreReported) {
  CBrisoltDoc doc;
  ASSERT_NE(doc.Model(), nullptr);
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(doc.Open(dir.path() + "/none.spj", &error));
  EXPECT_FALSE(error.isEmpty());
  const QString junk = dir.path() + "/junk.spj";
  WriteFile(junk, std::string("\x05\x00garbage", 9));
  error.clear();
  EXPECT_FALSE(doc.Open(junk, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(DocumentFromArguments({"Brisolt", "-x", "setup.SPJ", "b.spj"}).toStdString(), "setup.SPJ");
  EXPECT_TRUE(DocumentFromArguments({"Brisolt", "a.txt"}).isEmpty());
  EXPECT_TRUE(DocumentFromArguments({"setup.spj"}).isEmpty());
}

// A document name that is a pipe, a device or a folder is refused at once
// with a reason: the read neither waits for a writer nor runs until memory
// is gone.
TEST_F(ProductTest, SpecialFilesAreRefusedAsDocumentsAtOnce) {
  CBrisoltDoc doc;
  QTemporaryDir dir;
  const auto special = testsupport::MakeSpecialFiles(dir.path().toStdString(), ".spj");
  if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
  for (const auto& s : special) {
    QString error;
    EXPECT_FALSE(doc.Open(QString::fromStdString(s.path), &error)) << s.kind;
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << s.kind << ": " << error.toStdString();
  }
}

// A document opened in the running program leaves every toolbar combo
// showing what the model holds: what the file and the defaults set (the
// channels, the timebase, the edge source) and what it leaves as it was
// (an FFT that stays drawn, the sweep, the cursors' channel).
TEST_F(ProductTest, AnOpenedDocumentLeavesEveryComboShowingTheModel) {
  MakeWithProduct();
  CProduct* p = ProductOf(product.get());
  ASSERT_NE(p, nullptr);
  // The user's choices, as the worker threads apply them and the combos
  // show them.
  auto* v = frame->VerticalToolBar();
  auto* t = frame->TriggerToolBar();
  ASSERT_TRUE(p->GetMath()->SetOperator(CMathCalculate::kFFT));
  p->GetTrigger()->SetSweep(1);
  p->GetTrigger()->ModeAs<CTriggerModeEdge>(CTrigger::kEdge)->SetSource(2);
  ASSERT_TRUE(p->GetCursorMeas()->SetSource(1));
  p->GetHorizontal()->SetTimebaseIndex(20);
  v->Combo(cmd::kMathOperator)->setCurrentIndex(CMathCalculate::kFFT);
  t->Combo(cmd::kTriggerSweep)->setCurrentIndex(1);
  t->Combo(cmd::kEdgeSource)->setCurrentIndex(2);
  t->Combo(cmd::kCursorSource)->setCurrentIndex(1);
  t->Combo(cmd::kTimebase)->setCurrentIndex(20);

  // A document of another session: CH1 at 500 mV/div with probe x10, CH2 AC.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.spj"));
  QString error;
  ASSERT_TRUE(WriteOtherSessionDocument(path, &error)) << error.toStdString();
  TakePosts();
  ASSERT_TRUE(frame->OpenDocument(path));

  struct Shown {
    const char* what;
    QComboBox* combo;
    int model;
  };
  std::vector<Shown> shown = {
      {"math operator", v->Combo(cmd::kMathOperator), product->MathOperator()},
      {"timebase", t->Combo(cmd::kTimebase), product->TimebaseIndex()},
      {"sweep", t->Combo(cmd::kTriggerSweep), product->TriggerSweep()},
      {"edge source", t->Combo(cmd::kEdgeSource), product->EdgeSource()},
      {"cursor source", t->Combo(cmd::kCursorSource), product->CursorSource()},
  };
  for (int ch = 0; ch < 4; ++ch) {
    shown.push_back({"volts/div", v->Combo(cmd::kVoltDiv[ch]), product->VoltDivIndex(ch)});
    shown.push_back({"coupling", v->Combo(cmd::kCoupling[ch]), product->CouplingIndex(ch)});
    shown.push_back({"probe", v->Combo(cmd::kProbe[ch]), product->ProbeIndex(ch)});
  }
  for (const Shown& s : shown) {
    ASSERT_NE(s.combo, nullptr) << s.what;
    EXPECT_EQ(s.combo->currentIndex(), s.model) << s.what;
  }
  EXPECT_EQ(product->MathOperator(), CMathCalculate::kFFT);
  EXPECT_EQ(v->Combo(cmd::kMathOperator)->currentText().toStdString(), "FFT");
  EXPECT_TRUE(frame->Commands().IsEnabled(cmd::kMath));  // the FFT's panel still opens
  EXPECT_TRUE(TakePosts().empty());                      // showing never posts
}

// The Memory Depth dialog preselects the depth the model holds (what the
// setup readback stored), not the one last chosen in this run: after a
// reconnect to an instrument at 4000 the 80K of an earlier choice is no
// longer true, and an instrument at 8M shows 8M.
TEST_F(ProductTest, TheDepthDialogPreselectsTheModelsDepth) {
  MakeWithProduct();
  CProduct* p = ProductOf(product.get());
  ASSERT_NE(p, nullptr);
  frame->ApplyMemoryDepthText("80K");  // chosen earlier; the instrument then changed
  ASSERT_EQ(frame->LastMemoryDepth(), 80000);
  TakePosts();
  const struct {
    int depth;
    int transfer;
    const char* selected;  // empty: no entry
  } cases[] = {
      {4000, 4, ""}, {8000000, 4, "8M"}, {8000000, 0, "8M"}, {80000, 4, "80K"}, {160000, 2, "160K"}, {16000, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    ASSERT_TRUE(p->GetHorizontal()->SetMemoryDepth(c.depth));
    p->m_nChannelsPresent.store(c.transfer);
    QString shown = QStringLiteral("(no dialog)");
    int entries = 0;
    QTimer::singleShot(0, frame.get(), [&] {
      if (auto* dlg = qobject_cast<CDLGMemoryDepth*>(QApplication::activeModalWidget())) {
        shown = dlg->DepthList()->currentText();
        entries = dlg->DepthList()->count();
        dlg->reject();
      }
    });
    ASSERT_TRUE(frame->Commands().Execute(cmd::kMemoryDepth));
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(shown.toStdString(), c.selected);
  }
  EXPECT_TRUE(TakePosts().empty());  // Cancel sends nothing
}

}  // namespace
}  // namespace scope::ui::testing

namespace scope::ui::testing {
namespace {

TEST_F(ProductTest, TheWorkerThreadsRunWithTheFrameAndStopAtClose) {
  product = CreateProductModel();
  ASSERT_NE(product, nullptr);
  FrameOptions o = TestOptions();
  o.start_device_threads = true;
  frame = std::make_unique<CMainFrame>(o);
  frame->show();
  frame->InitAfterShow(product.get());
  // Requests now reach the running threads (no instrument here: the
  // connect fails and says so once, through a sent notification).
  EXPECT_TRUE(frame->PostToDataThread(plat::Message(1279, 1, 0)));
  QElapsedTimer t;
  t.start();
  while (messages.empty() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(messages, std::vector<std::string>{"The device is not connected!"});
  frame->close();
  EXPECT_FALSE(frame->PostToCommThread(plat::Message(1278, 1, 0)));
  frame.reset();
}

}  // namespace
}  // namespace scope::ui::testing

namespace scope::ui::testing {
namespace {

// End to end over LAN against the fake instrument on a loopback address of
// its own: connect from the dialog's request, then a toolbar choice arrives
// as one command line.
TEST_F(ProductTest, AToolbarChoiceReachesTheInstrument) {
  brisolt::fake::FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.93.1"));
  auto setup = brisolt::fake::InstallSetupReplies(fake);
  brisolt::fake::FakeWaveforms waves(fake);
  fake.Start();
  product = CreateProductModel();
  ASSERT_NE(product, nullptr);
  FrameOptions o = TestOptions();
  o.start_device_threads = true;
  frame = std::make_unique<CMainFrame>(o);
  frame->show();
  frame->InitAfterShow(product.get());
  auto wait = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  };
  ASSERT_TRUE(frame->PostToCommThread(plat::Message(1273, 1, plat::MakePayload(std::string("127.0.93.1")))));
  ASSERT_TRUE(wait([this] { return product->Connected(); }));
  frame->UpdateConnectionStatus();
  EXPECT_EQ(frame->PaneText(1).toStdString(), "Connected");
  fake.ClearRecord();
  QComboBox* timebase = frame->TriggerToolBar()->Combo(32787);
  ASSERT_GT(timebase->count(), 10);
  emit timebase->activated(10);
  ASSERT_TRUE(wait([&] {
    for (const auto& line : fake.Commands())
      if (line.rfind("TIMebase:SCALe ", 0) == 0) return true;
    return false;
  })) << ::testing::PrintToString(fake.Commands());
  frame->close();
  frame.reset();
  fake.Stop();
}

}  // namespace
}  // namespace scope::ui::testing
