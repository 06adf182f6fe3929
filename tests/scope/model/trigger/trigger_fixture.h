// Shared set-up for the trigger and cursor tests: a screen with a known main
// grid, the product's eight channels (CH1-CH4, L1-L4) with small volts/div and
// probe tables, and a recording frame bound as the application's frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <platform/gdi/cdc.h>
#include <platform/gdi/gdi_bits.h>

#include "common/screen/screen.h"
#include "scope/messages/frame_link.h"
#include "scope/model/core/channel.h"
#include "scope/model/trigger/trigger_mode.h"

namespace trigger_test {

// Volts/div indexes of the fixture's table (probe x1).
inline constexpr int k10mV = 0;
inline constexpr int k100mV = 1;
inline constexpr int k1V = 2;
inline constexpr int kNoScale = 9;  // no table value: scale 0

inline constexpr COLORREF kPen[8] = {0x00FFFF, 0xFFFF00, 0x0000FF, 0x00FF00, 0x112233, 0x445566, 0x778899, 0xAABBCC};

struct Post {
  uint32_t id;
  uint64_t wParam;
  int64_t lParam;
  bool operator==(const Post&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Post& p) {
  return os << "{" << p.id << ", " << p.wParam << ", " << p.lParam << "}";
}

struct Fixture {
  CScreen screen;
  CChannelList channels;
  scope::RecordingFrameLink frame;

  // The main grid becomes exactly `grid` (a multiple of 50 x 40 pixels).
  explicit Fixture(RECT grid = RECT{15, 15, 515, 415}) {
    screen.CreateGrids();
    SetGrid(grid);
    static const char* const kNames[8] = {"CH1", "CH2", "CH3", "CH4", "L1", "L2", "L3", "L4"};
    for (int i = 0; i < 8; ++i) {
      auto ch = std::make_unique<CChannelDSO>();
      ch->Init(i, 0);
      ch->SetName(kNames[i]);
      ch->SetPenColor(kPen[i]);
      ch->AddVoltScale(10);
      ch->AddVoltScale(100);
      ch->AddVoltScale(1000);
      ch->AddProbe("X1", 1);
      ch->AddProbe("X10", 10);
      ch->SetVoltIndex(k10mV);
      channels.push_back(std::move(ch));
    }
    scope::SetAppFrameLink(&frame);
  }
  ~Fixture() { scope::SetAppFrameLink(nullptr); }

  void SetGrid(RECT grid) { screen.SetRect(RECT{grid.left - 15, grid.top - 15, grid.right + 15, grid.bottom + 25}); }
  CChannel& Ch(int i) { return *channels[static_cast<size_t>(i)]; }
  void Attach(CTriggerMode& mode) { mode.Attach(&channels, &screen); }

  // Everything posted to the data thread so far (other targets fail the test).
  std::vector<Post> Posts() {
    std::vector<Post> out;
    for (auto& e : frame.Take()) {
      if (e.target != scope::RecordingFrameLink::Target::Data || e.msg.payload) {
        out.push_back(Post{0xFFFFFFFFu, 0, 0});
        continue;
      }
      out.push_back(Post{e.msg.id, e.msg.wParam, e.msg.lParam});
    }
    return out;
  }
};

// A white memory bitmap with a call recorder attached.
class RecordedDC {
 public:
  RecordedDC(int w = 700, int h = 500) : m_hdc(GdiCreateMemoryDC(w, h)) {
    m_dc.Attach(m_hdc);
    GdiSetRecorder(m_hdc, &log);
  }
  ~RecordedDC() {
    GdiSetRecorder(m_hdc, nullptr);
    m_dc.Detach();
    DeleteDC(m_hdc);
  }
  RecordedDC(const RecordedDC&) = delete;
  RecordedDC& operator=(const RecordedDC&) = delete;
  CDC* dc() { return &m_dc; }
  // Records of one function, in order.
  std::vector<GdiRecord> Calls(const std::string& function) const {
    std::vector<GdiRecord> out;
    for (const auto& r : log.records)
      if (r.function == function) out.push_back(r);
    return out;
  }
  GdiRecordLog log;

 private:
  HDC m_hdc;
  CDC m_dc;
};

}  // namespace trigger_test
