/*
 * Routes messages to the communication or data thread through one process-wide frame link that
 * SetAppFrameLink installs and each post reads atomically; with no link installed, posts return
 * false. RecordingFrameLink keeps its messages under a mutex until Take hands them over.
 */
#include "scope/messages/frame_link.h"

namespace scope {
namespace {
std::atomic<IFrameLink*> g_frame{nullptr};

template <typename Payload>
bool Post(bool toComm, ScopeMessageId id, std::uint64_t w, Payload&& p) {
  plat::Message msg(ToUint(id), w, std::forward<Payload>(p));
  // Read on every post, so a link stored later applies from the next post onward.
  IFrameLink* f = g_frame.load();
  if (!f) return false;  // msg and its payload are freed here
  return toComm ? f->PostToCommThread(std::move(msg)) : f->PostToDataThread(std::move(msg));
}
}  // namespace

void SetAppFrameLink(IFrameLink* link) { g_frame.store(link); }
IFrameLink* AppFrameLink() { return g_frame.load(); }

bool PostToCommThread(ScopeMessageId id, std::uint64_t w, std::int64_t l) { return Post(true, id, w, l); }
bool PostToCommThread(ScopeMessageId id, std::uint64_t w, std::unique_ptr<plat::MessagePayload> p) {
  return Post(true, id, w, std::move(p));
}
bool PostToDataThread(ScopeMessageId id, std::uint64_t w, std::int64_t l) { return Post(false, id, w, l); }
bool PostToDataThread(ScopeMessageId id, std::uint64_t w, std::unique_ptr<plat::MessagePayload> p) {
  return Post(false, id, w, std::move(p));
}

bool RecordingFrameLink::Record(Target t, plat::WindowId w, plat::Message msg, bool accept) {
  // A refused message is dropped, not kept.
  if (!accept) return false;
  std::lock_guard<std::mutex> lock(mu_);
  entries_.push_back(Entry{t, w, std::move(msg)});
  return true;
}

std::vector<RecordingFrameLink::Entry> RecordingFrameLink::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Entry> out;
  // Swapping leaves the list empty, so each entry is handed over only once.
  out.swap(entries_);
  return out;
}

std::size_t RecordingFrameLink::Count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.size();
}

}  // namespace scope
