// Thread messages: typed records with 64-bit parameters.
//
// A value that does not fit into the two parameters (a 64-bit count, a double,
// a text, an array of sample records) rides as an owning payload. Whoever
// holds the message owns the payload; it is freed when the message is
// destroyed, whether it was handled, forwarded or dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace plat {

// Base of every payload; the concrete type is known from the message id.
class MessagePayload {
 public:
  virtual ~MessagePayload() = default;
};

// A payload holding one value of type T (int64_t, double, std::string, ...).
template <typename T>
class ValuePayload final : public MessagePayload {
 public:
  explicit ValuePayload(T v) : value(std::move(v)) {}
  T value;
};

// Opaque identity of a window that a message may be addressed to or carry.
// 0 means none. The user interface maps these to its own windows.
using WindowId = std::uint64_t;

struct Message {
  WindowId window = 0;  // 0 for thread messages
  std::uint32_t id = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  std::uint32_t time = 0;  // milliseconds, as the queue stamped it
  std::int32_t x = 0;      // cursor position when posted (unused here)
  std::int32_t y = 0;
  std::unique_ptr<MessagePayload> payload;

  Message() = default;
  Message(std::uint32_t msg, std::uint64_t w, std::int64_t l) : id(msg), wParam(w), lParam(l) {}
  Message(std::uint32_t msg, std::uint64_t w, std::unique_ptr<MessagePayload> p)
      : id(msg), wParam(w), payload(std::move(p)) {}
  Message(Message&&) noexcept = default;
  Message& operator=(Message&&) noexcept = default;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  // The payload as T, or null when there is none or it has another type.
  template <typename T>
  T* PayloadAs() const {
    auto* p = dynamic_cast<ValuePayload<T>*>(payload.get());
    return p ? &p->value : nullptr;
  }
  template <typename P>
  P* PayloadOf() const {
    return dynamic_cast<P*>(payload.get());
  }
};

template <typename T>
std::unique_ptr<MessagePayload> MakePayload(T v) {
  return std::make_unique<ValuePayload<T>>(std::move(v));
}

}  // namespace plat
