#pragma once
// Observer notifications with scoped connections.
//
// A listener may disconnect itself or any other listener while the signal is
// emitting; a disconnected listener is never called again, and listeners
// connected during an emission are first called on the next emission.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vg {

namespace detail {
struct SignalCore {
  virtual ~SignalCore() = default;
  virtual void disconnect(std::uint64_t id) = 0;
  virtual bool is_connected(std::uint64_t id) const = 0;
};
}  // namespace detail

// Scoped handle: disconnects when destroyed unless released.
class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::SignalCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& o) noexcept : core_(std::move(o.core_)), id_(o.id_) { o.id_ = 0; }
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      disconnect();
      core_ = std::move(o.core_);
      id_ = o.id_;
      o.id_ = 0;
    }
    return *this;
  }
  ~Connection() { disconnect(); }

  void disconnect() {
    if (id_ != 0) {
      if (auto c = core_.lock()) c->disconnect(id_);
    }
    id_ = 0;
    core_.reset();
  }
  bool connected() const {
    if (id_ == 0) return false;
    auto c = core_.lock();
    return c && c->is_connected(id_);
  }
  // Keeps the listener connected for the signal's whole life.
  void release() {
    id_ = 0;
    core_.reset();
  }

 private:
  std::weak_ptr<detail::SignalCore> core_;
  std::uint64_t id_ = 0;
};

// Holds many connections; disconnects all of them when destroyed.
class ConnectionSet {
 public:
  void add(Connection c) { items_.push_back(std::move(c)); }
  ConnectionSet& operator+=(Connection c) {
    add(std::move(c));
    return *this;
  }
  void clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<Connection> items_;
};

template <class... Args>
class Signal {
 public:
  using Fn = std::function<void(Args...)>;

  Signal() : core_(std::make_shared<Core>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Connection connect(Fn fn) {
    const std::uint64_t id = ++core_->next_id;
    core_->slots.push_back(Slot{id, std::move(fn)});
    return Connection(core_, id);
  }

  // Connects for the signal's whole life (the listener must outlive it).
  void connect_forever(Fn fn) { connect(std::move(fn)).release(); }

  void emit(Args... args) const {
    // Keep the core alive even if a listener destroys the owner of this signal.
    std::shared_ptr<Core> core = core_;
    const std::size_t count = core->slots.size();
    // The last listener gets the emission's own arguments (moved): a large
    // record handed on is then copied once per listener before it, not once more.
    std::size_t last = count;
    for (std::size_t i = count; i-- > 0;)
      if (core->slots[i].id != 0) {
        last = i;
        break;
      }
    ++core->emitting;
    for (std::size_t i = 0; i < count && i < core->slots.size(); ++i) {
      if (core->slots[i].id == 0) continue;
      // Copy the function so a listener that disconnects itself stays valid while it runs.
      Fn fn = core->slots[i].fn;
      if (i == last) {
        fn(std::forward<Args>(args)...);
      } else {
        fn(args...);
      }
    }
    if (--core->emitting == 0 && core->dirty) core->compact();
  }
  void operator()(Args... args) const { emit(std::move(args)...); }

  std::size_t listener_count() const {
    std::size_t n = 0;
    for (const auto& s : core_->slots) n += s.id != 0 ? 1 : 0;
    return n;
  }
  void disconnect_all() {
    for (auto& s : core_->slots) s.id = 0;
    core_->dirty = true;
    if (core_->emitting == 0) core_->compact();
  }

 private:
  struct Slot {
    std::uint64_t id;
    Fn fn;
  };
  struct Core : detail::SignalCore {
    std::vector<Slot> slots;
    std::uint64_t next_id = 0;
    int emitting = 0;
    bool dirty = false;
    void disconnect(std::uint64_t id) override {
      for (auto& s : slots) {
        if (s.id == id) {
          s.id = 0;
          dirty = true;
          break;
        }
      }
      if (emitting == 0) compact();
    }
    bool is_connected(std::uint64_t id) const override {
      for (const auto& s : slots)
        if (s.id == id) return true;
      return false;
    }
    void compact() {
      std::erase_if(slots, [](const Slot& s) { return s.id == 0; });
      dirty = false;
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace vg
