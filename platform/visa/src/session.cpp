// Session objects and the library's C functions.
#include <strings.h>
#include <algorithm>
#include <atomic>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"

namespace brisolt::visa {
namespace {

// The three handle kinds; Get checks the kind, so an id of one kind is never accepted where
// another is wanted.
enum class ObjectType { ResourceManager, FindList, Instrument };

// One struct serves every handle kind, and fields of the other kinds stay at their defaults;
// objects are held by shared_ptr so a call that fetched one keeps it alive after Remove.
struct Object {
  ObjectType type;
  // Stays 0 for a resource manager; Remove of a manager drops every object whose parent is its id.
  ViObject parent = 0;  // the resource manager that made it
  std::mutex io;        // one operation at a time on an instrument session

  // Find list.
  std::vector<std::string> found;
  // Index of the name viFindNext hands out next; viFindRsrc sets it to 1 because it returns the
  // first name itself.
  size_t next = 0;

  // Instrument.
  std::unique_ptr<Channel> channel;
  std::string name;
  // Example: a USB name whose extra entry targets a TCPIP name has kind Usb but opened Tcpip; the
  // baud attribute checks kind, the interface type reports opened.
  ResourceKind kind = ResourceKind::Tcpip;    // as listed
  ResourceKind opened = ResourceKind::Tcpip;  // what the session is (an alias's target)
  uint32_t timeoutMs = 2000;
  bool termCharEnabled = false;
  uint8_t termChar = '\n';
  bool sendEnd = true;
  uint32_t baud = kDefaultBaudRate;
  bool endAtLineFeed = false;  // a message device stood in for by a byte stream
  // A call that fetched the object before Remove sees this once it holds `io` and returns
  // VI_ERROR_INV_OBJECT instead of touching the reset channel.
  bool closed = false;         // set by viClose, under `io`
  // brisoltVisaInterrupt: set without `io` (a read holds it while it waits);
  // `life` keeps the channel alive while it is being interrupted.
  std::atomic<bool> interrupted{false};
  // Remove takes this before resetting the channel and brisoltVisaInterrupt holds it while calling
  // Interrupt, so the channel is never destroyed mid-interrupt.
  std::mutex life;

  explicit Object(ObjectType t) : type(t) {}
};

class Registry {
 public:
  // Ids count up from 1, skipping 0 (VI_NULL) and any id still in use once the counter wraps; e.g.
  // after the largest value it wraps to 0, which is skipped, then tries 1.
  ViObject Add(std::shared_ptr<Object> o) {
    std::lock_guard<std::mutex> lock(mutex_);
    do {
      ++last_;
    } while (last_ == 0 || objects_.count(last_));
    objects_[last_] = std::move(o);
    return last_;
  }
  // Null for an unknown id or one of another kind.
  std::shared_ptr<Object> Get(ViObject id, ObjectType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(id);
    if (it == objects_.end() || it->second->type != type) return nullptr;
    return it->second;
  }
  std::shared_ptr<Object> GetAny(ViObject id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  }
  // Removes the object and, for a resource manager, everything it opened.
  // Their connections close now, even while a thread's cache still holds one.
  bool Remove(ViObject id) {
    // Objects are moved out under the registry lock but closed after it is released, so waiting
    // for a session's read does not stall every other lookup.
    std::vector<std::shared_ptr<Object>> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = objects_.find(id);
      if (it == objects_.end()) return false;
      bool manager = it->second->type == ObjectType::ResourceManager;
      dropped.push_back(std::move(it->second));
      objects_.erase(it);
      if (manager) {
        for (auto c = objects_.begin(); c != objects_.end();) {
          if (c->second->parent == id) {
            dropped.push_back(std::move(c->second));
            c = objects_.erase(c);
          } else {
            ++c;
          }
        }
      }
      // Any change here makes every thread's cached instrument in Instrument stale, so the next
      // call on any thread looks the id up again.
      generation_.fetch_add(1, std::memory_order_release);
    }
    for (auto& o : dropped) {
      // Taking `io` waits until a read or write already running on this object returns; `life`
      // then excludes a concurrent brisoltVisaInterrupt. Interrupt takes only `life`, so the order
      // io then life cannot deadlock with it.
      std::lock_guard<std::mutex> io(o->io);
      std::lock_guard<std::mutex> life(o->life);
      o->closed = true;
      o->channel.reset();
    }
    return true;
  }

  // The instrument session `id` for reads and writes, remembered per thread
  // until any object is closed (a read of a block makes many calls).
  Object* Instrument(ViObject id) {
    // Per-thread cache: the shared pointer in `cached` keeps the object alive, so the raw pointer
    // returned stays valid on this thread until the next call here that looks up again.
    thread_local ViObject cachedId = 0;
    thread_local uint64_t cachedGeneration = 0;
    thread_local std::shared_ptr<Object> cached;
    uint64_t generation = generation_.load(std::memory_order_acquire);
    // Looks up again when the id changes, an object was removed since, or the last lookup found
    // nothing.
    if (id != cachedId || generation != cachedGeneration || !cached) {
      cached = Get(id, ObjectType::Instrument);
      cachedId = id;
      cachedGeneration = generation;
    }
    return cached.get();
  }

 private:
  std::mutex mutex_;
  std::map<ViObject, std::shared_ptr<Object>> objects_;
  ViObject last_ = 0;
  // Starts at 1 while each thread's cached generation starts at 0, so a thread's first call always
  // looks up.
  std::atomic<uint64_t> generation_{1};
};

Registry& Objects() {
  // Never deleted, so calls made while statics are being destroyed still find a live registry.
  static Registry* registry = new Registry;  // lives until exit
  return *registry;
}

// Truncates to VI_FIND_BUFLEN - 1 bytes and always terminates; a null buffer is ignored.
void CopyName(const std::string& s, ViChar* desc) {
  if (!desc) return;
  size_t n = std::min(s.size(), static_cast<size_t>(VI_FIND_BUFLEN - 1));
  std::memcpy(desc, s.data(), n);
  desc[n] = 0;
}

// Tcpip, and any value outside the switch, map to VI_INTF_TCPIP.
uint32_t InterfaceType(ResourceKind k) {
  switch (k) {
    case ResourceKind::Serial:
      return VI_INTF_ASRL;
    case ResourceKind::Usb:
      return VI_INTF_USB;
    case ResourceKind::Tcpip:
      break;
  }
  return VI_INTF_TCPIP;
}

// Every filter must hold; an unparsable name or a filter on any other attribute rejects the
// resource. Example: a serial port under the filter baud == 9600 gets value 115200, the comparison
// fails with `equal` set, so it is dropped.
bool PassesFilters(const std::string& resource, const std::vector<AttributeFilter>& filters) {
  if (filters.empty()) return true;
  auto r = ParseResourceName(resource);
  if (!r) return false;
  for (const auto& f : filters) {
    uint64_t value;
    if (f.attribute == VI_ATTR_ASRL_BAUD) {
      if (r->kind != ResourceKind::Serial) return false;
      value = kDefaultBaudRate;  // what a session on the port starts with
    } else if (f.attribute == VI_ATTR_INTF_TYPE) {
      value = InterfaceType(r->kind);
    } else {
      return false;
    }
    if ((value == f.value) != f.equal) return false;
  }
  return true;
}

}  // namespace
}  // namespace brisolt::visa

using namespace brisolt::visa;

extern "C" {

ViStatus viOpenDefaultRM(ViPSession vi) {
  if (!vi) return VI_ERROR_USER_BUF;
  *vi = Objects().Add(std::make_shared<Object>(ObjectType::ResourceManager));
  return VI_SUCCESS;
}

ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) {
  // Outputs are cleared first so they read zero or empty after any error return.
  if (retCnt) *retCnt = 0;
  if (vi) *vi = 0;
  if (desc) desc[0] = 0;
  if (!Objects().Get(sesn, ObjectType::ResourceManager)) return VI_ERROR_INV_OBJECT;
  if (!expr) return VI_ERROR_INV_EXPR;
  auto parsed = ParseFindExpression(expr);
  if (!parsed) return VI_ERROR_INV_EXPR;

  ExtraResources extra = CurrentExtraResources();
  std::vector<std::string> candidates;
  // With includeSystem false only the extra entries are candidates.
  if (extra.includeSystem) {
    candidates = ListSerialPorts();
    auto usb = ListUsbInstruments();
    candidates.insert(candidates.end(), usb.begin(), usb.end());
  }
  for (const auto& e : extra.entries) candidates.push_back(e.name);

  auto list = std::make_shared<Object>(ObjectType::FindList);
  list->parent = sesn;
  for (const auto& c : candidates) {
    // A name already accepted is skipped (exact, case-sensitive comparison), so an extra entry
    // repeating a system port is listed once.
    if (std::find(list->found.begin(), list->found.end(), c) != list->found.end()) continue;
    bool match = false;
    // A candidate matches when any of its forms matches the pattern.
    for (const auto& form : MatchForms(c))
      if (MatchesPattern(parsed->pattern, form)) match = true;
    if (match && PassesFilters(c, parsed->filters)) list->found.push_back(c);
  }
  // Nothing is registered when no resource matches.
  if (list->found.empty()) return VI_ERROR_RSRC_NFOUND;
  if (retCnt) *retCnt = static_cast<ViUInt32>(list->found.size());
  CopyName(list->found[0], desc);
  list->next = 1;
  ViObject id = Objects().Add(list);
  // A caller passing no list pointer still gets the count and first name; the list is dropped at
  // once.
  if (vi) {
    *vi = id;
  } else {
    Objects().Remove(id);
  }
  return VI_SUCCESS;
}

ViStatus viFindNext(ViFindList vi, ViChar desc[]) {
  if (desc) desc[0] = 0;
  auto list = Objects().Get(vi, ObjectType::FindList);
  if (!list) return VI_ERROR_INV_OBJECT;
  // Serialises concurrent viFindNext calls on one list so `next` advances once per call.
  std::lock_guard<std::mutex> lock(list->io);
  if (list->next >= list->found.size()) return VI_ERROR_RSRC_NFOUND;
  CopyName(list->found[list->next++], desc);
  return VI_SUCCESS;
}

ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi) {
  (void)mode;  // locking is not supported; every open is shared
  if (vi) *vi = 0;
  if (!Objects().Get(sesn, ObjectType::ResourceManager)) return VI_ERROR_INV_OBJECT;
  if (!name || !vi) return VI_ERROR_USER_BUF;
  std::string listed(name);
  // The listed name must parse on its own even when an extra entry redirects it.
  auto shown = ParseResourceName(listed);
  if (!shown) return VI_ERROR_INV_RSRC_NAME;

  std::string target = listed;
  // Extra entries match case-insensitively and the first match wins; the target must also parse.
  for (const auto& e : CurrentExtraResources().entries) {
    if (strcasecmp(listed.c_str(), e.name.c_str()) == 0) {
      target = e.target;
      break;
    }
  }
  auto r = ParseResourceName(target);
  if (!r) return VI_ERROR_INV_RSRC_NAME;

  auto o = std::make_shared<Object>(ObjectType::Instrument);
  o->parent = sesn;
  o->name = listed;
  o->kind = shown->kind;
  o->opened = r->kind;
  // A stream standing in for a message device ends each message at a line feed.
  o->endAtLineFeed = shown->kind == ResourceKind::Usb && r->kind != ResourceKind::Usb;
  ViStatus st;
  switch (r->kind) {
    case ResourceKind::Tcpip:
      // A time-out of 0 falls back to the default connect bound.
      st = OpenTcp(r->host, r->port, timeout ? timeout : kDefaultConnectTimeoutMs, &o->channel);
      break;
    case ResourceKind::Serial:
      st = OpenSerial(r->devicePath, &o->channel);
      break;
    case ResourceKind::Usb:
      st = OpenUsb(*r, &o->channel);
      break;
    default:
      st = VI_ERROR_RSRC_NFOUND;
  }
  // Negative statuses are errors; the unregistered object and any channel it holds are destroyed
  // here.
  if (st < 0) return st;
  *vi = Objects().Add(o);
  return VI_SUCCESS;
}

ViStatus viClose(ViObject vi) {
  if (vi == VI_NULL) return VI_ERROR_INV_OBJECT;
  return Objects().Remove(vi) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue) {
  // An instrument session is found as for a read (a block's read switches
  // the termination character off and on between its reads); no other
  // object has a settable attribute.
  Object* o = Objects().Instrument(vi);
  // Tells an existing non-instrument handle (unsupported attribute) from an unknown id.
  if (!o) return Objects().GetAny(vi) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
  std::lock_guard<std::mutex> lock(o->io);
  if (o->closed) return VI_ERROR_INV_OBJECT;
  switch (attrName) {
    case VI_ATTR_TMO_VALUE:
      // Values wider than 32 bits are refused rather than truncated.
      if (attrValue > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
      o->timeoutMs = static_cast<uint32_t>(attrValue);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
      if (attrValue > 1) return VI_ERROR_NSUP_ATTR_STATE;
      o->termCharEnabled = attrValue != 0;
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
      if (attrValue > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
      o->termChar = static_cast<uint8_t>(attrValue);
      return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
      if (attrValue > 1) return VI_ERROR_NSUP_ATTR_STATE;
      o->sendEnd = attrValue != 0;
      return VI_SUCCESS;
    case VI_ATTR_ASRL_BAUD: {
      // Checked against the listed kind, so a serial name aliased to a socket still accepts the
      // attribute.
      if (o->kind != ResourceKind::Serial) return VI_ERROR_NSUP_ATTR;
      if (attrValue > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
      ViStatus st = o->channel->SetBaudRate(static_cast<uint32_t>(attrValue));
      if (st == VI_ERROR_NSUP_ATTR) st = VI_SUCCESS;  // a stand-in stream has no line speed
      if (st == VI_SUCCESS) o->baud = static_cast<uint32_t>(attrValue);
      return st;
    }
    case VI_ATTR_RSRC_NAME:
    case VI_ATTR_INTF_TYPE:
      return VI_ERROR_ATTR_READONLY;
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

ViStatus viGetAttribute(ViObject vi, ViAttr attrName, ViPAttrState attrValue) {
  // Fetched directly rather than through the thread cache, and find lists and managers reach the
  // kind check below.
  auto o = Objects().GetAny(vi);
  if (!o) return VI_ERROR_INV_OBJECT;
  if (!attrValue) return VI_ERROR_USER_BUF;
  if (o->type != ObjectType::Instrument) return VI_ERROR_NSUP_ATTR;
  std::lock_guard<std::mutex> lock(o->io);
  if (o->closed) return VI_ERROR_INV_OBJECT;
  switch (attrName) {
    case VI_ATTR_TMO_VALUE:
      *static_cast<ViUInt32*>(attrValue) = o->timeoutMs;
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
      *static_cast<ViBoolean*>(attrValue) = o->termCharEnabled ? VI_TRUE : VI_FALSE;
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
      *static_cast<ViByte*>(attrValue) = o->termChar;
      return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
      *static_cast<ViBoolean*>(attrValue) = o->sendEnd ? VI_TRUE : VI_FALSE;
      return VI_SUCCESS;
    case VI_ATTR_ASRL_BAUD:
      if (o->kind != ResourceKind::Serial) return VI_ERROR_NSUP_ATTR;
      *static_cast<ViUInt32*>(attrValue) = o->baud;
      return VI_SUCCESS;
    case VI_ATTR_INTF_TYPE:
      // The interface the session runs on: a USB name that stands for a
      // socket or a serial line says so, and its reader frames replies as
      // that stream's.
      *static_cast<ViUInt16*>(attrValue) = static_cast<ViUInt16>(InterfaceType(o->opened));
      return VI_SUCCESS;
    case VI_ATTR_RSRC_NAME:
      CopyName(o->name, static_cast<ViChar*>(attrValue));
      return VI_SUCCESS;
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
  if (retCnt) *retCnt = 0;
  Object* o = Objects().Instrument(vi);
  if (!o) return VI_ERROR_INV_OBJECT;
  // A null buffer is allowed only with a zero count.
  if (!buf && cnt) return VI_ERROR_USER_BUF;
  std::lock_guard<std::mutex> lock(o->io);
  if (o->closed) return VI_ERROR_INV_OBJECT;
  // The interrupt flag is never cleared, so every read and write after an interrupt returns
  // VI_ERROR_ABORT.
  if (o->interrupted.load()) return VI_ERROR_ABORT;
  bool termEnabled = o->termCharEnabled || o->endAtLineFeed;
  uint8_t term = o->endAtLineFeed ? '\n' : o->termChar;
  size_t got = 0;
  ViStatus st = o->channel->Read(buf, cnt, termEnabled, term, o->timeoutMs, &got);
  // Example: termination off and the reply ends at a line feed; the channel reports
  // VI_SUCCESS_TERM_CHAR, which becomes VI_SUCCESS since the caller never enabled one.
  if (o->endAtLineFeed && st == VI_SUCCESS_TERM_CHAR && !o->termCharEnabled) st = VI_SUCCESS;
  if (retCnt) *retCnt = static_cast<ViUInt32>(got);
  return st;
}

ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
  if (retCnt) *retCnt = 0;
  Object* o = Objects().Instrument(vi);
  if (!o) return VI_ERROR_INV_OBJECT;
  if (!buf && cnt) return VI_ERROR_USER_BUF;
  std::lock_guard<std::mutex> lock(o->io);
  if (o->closed) return VI_ERROR_INV_OBJECT;
  if (o->interrupted.load()) return VI_ERROR_ABORT;
  size_t done = 0;
  ViStatus st = o->channel->Write(buf, cnt, o->timeoutMs, &done);
  if (retCnt) *retCnt = static_cast<ViUInt32>(done);
  return st;
}

ViStatus brisoltVisaInterrupt(ViSession vi) {
  // Looks the session up directly and never takes `io`, because a waiting read holds it.
  auto o = Objects().Get(vi, ObjectType::Instrument);
  if (!o) return VI_ERROR_INV_OBJECT;
  // Set before taking `life`, so a read or write that starts after this returns VI_ERROR_ABORT
  // even if it misses the channel interrupt.
  o->interrupted.store(true);
  std::lock_guard<std::mutex> life(o->life);
  // The channel is null once Remove has closed the session.
  if (o->channel) o->channel->Interrupt();
  return VI_SUCCESS;
}

}  // extern "C"
