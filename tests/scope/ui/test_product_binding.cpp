// The frame and the view bound to the application's real product.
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
#include <QTemporaryDir>

#include "frame_fixture.h"
#include "scope/ui/main_view.h"
#include "scope/ui/model_access.h"
#include "scope/ui/product_model.h"
#include "scope/ui/startup.h"
#include "scope/ui/toolbars.h"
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
