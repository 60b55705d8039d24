/*
 * Keeps track of which nodes are in the tree, orders them and drives each frame. Entering and
 * leaving nodes bump a structure version; ensure_order() rebuilds the pre-order list and both hook
 * lists only when that version has moved, and group sorting uses the positions it assigns. A pass
 * walks a copy of its list, so nodes may come and go meanwhile, and a leaving node blanks its own
 * entry. Deferred calls and nodes to free wait in queues that flush_deferred() drains after the
 * passes.
 */
#include "platform/scene/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/prefetch.h"

namespace vg {

namespace {
// The largest size_t, so the `slot < iter_.size()` test in exit_subtree() fails for a node that
// has no entry.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
// End-of-frame work that keeps queueing more work stops after this many
// rounds; the rest waits for the next frame.
constexpr int kFlushRounds = 16;

// Which of the two per-frame hooks a node's class overrides. g++ can read the
// final overrider from a bound member pointer; elsewhere every node counts as
// overriding both, which only costs the calls to the empty defaults.
constexpr unsigned kProcessHook = 1;
constexpr unsigned kPhysicsHook = 2;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
using HookAddress = void (*)(Node*, double);
HookAddress process_address(Node* n) { return (HookAddress)(n->*(&Node::process)); }
HookAddress physics_address(Node* n) { return (HookAddress)(n->*(&Node::physics_process)); }
#pragma GCC diagnostic pop
// `plain` is a node of the base class itself.
unsigned overridden_hooks(Node* n, Node* plain) {
  unsigned hooks = 0;
  // The lookup goes through the object's dynamic type, so an override inherited from a class in
  // between counts too.
  if (process_address(n) != process_address(plain)) hooks |= kProcessHook;
  if (physics_address(n) != physics_address(plain)) hooks |= kPhysicsHook;
  return hooks;
}
#else
unsigned overridden_hooks(Node*, Node*) { return kProcessHook | kPhysicsHook; }
#endif
}  // namespace

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")) {
  enter_subtree(root_.get());
  ready_subtree(root_.get());
}

SceneTree::~SceneTree() {
  if (root_ && root_->inside_) exit_subtree(root_.get());
  // Members are destroyed in reverse order, which would leave the root for after the groups and
  // queues. Resetting it here destroys the nodes while those still exist.
  root_.reset();
}

Node* SceneTree::get_node(std::string_view path) const {
  if (!path.empty() && path.front() == '/') return root_->get_node(path);
  return root_->get_node(path);
}

// --- membership ---

void SceneTree::enter_subtree(Node* node) {
  node->tree_ = this;
  node->inside_ = true;
  ++node_count_;
  structure_changed();
  // Groups come before enter_tree(), so the handler can already find the node through them.
  for (auto& entry : node->groups_) register_group(node, entry);
  node->enter_tree();
  if (!node->inside_) return;  // a handler took it out again
  node_added.emit(node);
  if (!node->inside_) return;
  if (node->queued_) queue_for_free(node);
  // Handlers may add or remove children, so the size is read again on each turn. A child that a
  // handler already brought in is skipped by its `inside_` flag.
  for (std::size_t i = 0; i < node->children_.size(); ++i) {
    Node* c = node->children_[i].get();
    if (!c->inside_) enter_subtree(c);
    if (!node->inside_) return;
  }
}

// Children become ready before their parent. The flag is set before ready() runs, so a nested walk
// started from the handler cannot call it a second time.
void SceneTree::ready_subtree(Node* node) {
  for (std::size_t i = 0; i < node->children_.size(); ++i) {
    Node* c = node->children_[i].get();
    if (c->inside_) ready_subtree(c);
  }
  if (node->inside_ && !node->ready_done_) {
    node->ready_done_ = true;
    node->ready();
  }
}

void SceneTree::exit_subtree(Node* node) {
  for (std::size_t i = node->children_.size(); i-- > 0;) {
    // A handler may have shrunk the list by more than one child; skip indices that are now past
    // its end.
    if (i >= node->children_.size()) continue;
    Node* c = node->children_[i].get();
    if (c->inside_) exit_subtree(c);
  }
  // The handler and the signal run while the node still has its tree and groups; these are taken
  // away afterwards.
  node->exit_tree();
  node_removed.emit(node);
  for (auto& entry : node->groups_) {
    if (entry.group) unregister_group(node, entry);
  }
  if (iterating_) {
    // Not processed again in the running pass.
    const std::size_t slot = iter_physics_ ? node->physics_slot_ : node->process_slot_;
    // While the lists are unchanged, the node's slot is also its index in the copy. After a
    // rebuild during the pass the slots describe the new lists, so the copy has to be searched.
    if (iter_slots_valid_) {
      if (slot < iter_.size() && iter_[slot] == node) iter_[slot] = nullptr;
    } else {
      std::replace(iter_.begin(), iter_.end(), node, static_cast<Node*>(nullptr));
    }
  }
  node->process_slot_ = kNoSlot;
  node->physics_slot_ = kNoSlot;
  node->inside_ = false;
  node->tree_ = nullptr;
  --node_count_;
  structure_changed();
}

// --- groups ---

void SceneTree::register_group(Node* node, Node::GroupEntry& entry) {
  auto it = groups_.find(entry.name);
  if (it == groups_.end()) it = groups_.emplace(entry.name, detail::SceneGroup{}).first;
  detail::SceneGroup& group = it->second;
  // std::map does not move its elements, so this pointer stays good when other groups are added.
  entry.group = &group;
  entry.slot = group.members.size();
  group.members.push_back(node);
  group.sorted = false;
}

void SceneTree::unregister_group(Node* node, Node::GroupEntry& entry) {
  detail::SceneGroup* group = entry.group;
  entry.group = nullptr;
  if (!group || entry.slot >= group->members.size() || group->members[entry.slot] != node) return;
  const std::size_t slot = entry.slot;
  // Removal swaps in the last member: taking A out of [A, B, C] leaves [C, B], and C's slot
  // becomes 0. Only such a move breaks the order; removing the last member keeps it.
  Node* moved = group->members.back();
  group->members[slot] = moved;
  group->members.pop_back();
  if (moved != node) {
    for (auto& e : moved->groups_) {
      if (e.group == group) {
        e.slot = slot;
        break;
      }
    }
    group->sorted = false;
  }
}

void SceneTree::ensure_order() {
  if (order_version_ == structure_version_) return;
  order_.clear();
  process_list_.clear();
  physics_list_.clear();
  // A pass running now keeps its copy; its slots no longer match the lists.
  iter_slots_valid_ = false;
  // The root is created as a bare Node, so its hooks are the defaults to compare against.
  Node* plain = root_.get();
  // Iterative pre-order walk; `order_` doubles as the output list.
  struct Frame {
    Node* node;
    bool always;
  };
  static thread_local std::vector<Frame> stack;
  stack.clear();
  stack.push_back({root_.get(), false});
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    Node* n = f.node;
    bool always = f.always;
    // Always and Stop replace the inherited value; with another mode the node keeps what its
    // parent passed down.
    if (n->pause_mode_ == PauseMode::Always) always = true;
    if (n->pause_mode_ == PauseMode::Stop) always = false;
    n->effective_always_ = always;
    n->order_ = order_.size();
    order_.push_back(n);
    const unsigned hooks = overridden_hooks(n, plain);
    n->process_slot_ = kNoSlot;
    n->physics_slot_ = kNoSlot;
    if (hooks & kProcessHook) {
      n->process_slot_ = process_list_.size();
      process_list_.push_back(n);
    }
    if (hooks & kPhysicsHook) {
      n->physics_slot_ = physics_list_.size();
      physics_list_.push_back(n);
    }
    // Pushed in reverse so that the first child is popped first: with children A and B, A's whole
    // subtree is listed before B.
    for (std::size_t i = n->children_.size(); i-- > 0;) stack.push_back({n->children_[i].get(), always});
  }
  order_version_ = structure_version_;
}

void SceneTree::sort_group(detail::SceneGroup& group) {
  // Must come first, because the comparison below reads `order_`. The slots are rewritten after
  // sorting since unregister_group() finds members by them.
  ensure_order();
  if (group.sorted && group.sorted_version == structure_version_) return;
  std::sort(group.members.begin(), group.members.end(), [](const Node* a, const Node* b) { return a->order_ < b->order_; });
  for (std::size_t i = 0; i < group.members.size(); ++i) {
    Node* n = group.members[i];
    for (auto& e : n->groups_) {
      if (e.group == &group) {
        e.slot = i;
        break;
      }
    }
  }
  group.sorted = true;
  group.sorted_version = structure_version_;
}

std::vector<Node*> SceneTree::nodes_in_group(std::string_view name) {
  auto it = groups_.find(name);
  if (it == groups_.end()) return {};
  sort_group(it->second);
  return it->second.members;
}

Node* SceneTree::first_node_in_group(std::string_view name) {
  auto it = groups_.find(name);
  if (it == groups_.end() || it->second.members.empty()) return nullptr;
  sort_group(it->second);
  return it->second.members.front();
}

std::size_t SceneTree::group_size(std::string_view name) const {
  auto it = groups_.find(name);
  return it == groups_.end() ? 0 : it->second.members.size();
}

void SceneTree::call_group(std::string_view name, const std::function<void(Node&)>& fn) {
  // fn may free members, so weak references are held instead of raw pointers. The check below also
  // skips members that are alive but have left this tree.
  std::vector<NodeRef<Node>> refs;
  for (Node* n : nodes_in_group(name)) refs.emplace_back(n);
  for (const auto& r : refs) {
    if (Node* n = r.get(); n && n->inside_ && n->tree_ == this) fn(*n);
  }
}

// --- frame ---

void SceneTree::run_pass(bool physics, double delta) {
  if (iterating_) return;  // no nested passes
  ensure_order();
  const std::vector<Node*>& list = physics ? physics_list_ : process_list_;
  iter_.assign(list.begin(), list.end());
  iter_physics_ = physics;
  iter_slots_valid_ = true;
  iterating_ = true;
  constexpr std::size_t AHEAD = 8;  // nodes lie scattered in memory: ask for them early
  for (std::size_t i = 0; i < iter_.size(); ++i) {
    if (i + AHEAD < iter_.size()) prefetch_read(iter_[i + AHEAD]);
    Node* n = iter_[i];
    // Null marks a node that left during this pass.
    if (!n || n->doomed_) continue;
    if (paused_ && !n->effective_always_) continue;
    if (physics) {
      n->physics_process(delta);
    } else {
      n->process(delta);
    }
  }
  iterating_ = false;
}

void SceneTree::process_frame(double delta) {
  // A NaN, infinite or negative delta counts as zero; the frame still runs its process pass and
  // flush.
  if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
  run_pass(false, delta);
  const int steps = fixed_.advance(delta);
  // Steps that are due together run back to back, and the time kept is that of the last one alone.
  for (int s = 0; s < steps; ++s) {
    const auto start = std::chrono::steady_clock::now();
    run_pass(true, fixed_.step_seconds());
    last_physics_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  flush_deferred();
  ++frame_count_;
}

void SceneTree::call_deferred(std::function<void()> fn) {
  // An empty function is dropped here, since calling it later would throw.
  if (fn) deferred_.push_back(DeferredCall{std::move(fn), {}, false});
}

void SceneTree::call_deferred(const Node& target, std::function<void()> fn) {
  if (fn) deferred_.push_back(DeferredCall{std::move(fn), NodeRef<Node>(const_cast<Node*>(&target)), true});
}

void SceneTree::queue_for_free(Node* node) { free_queue_.emplace_back(node); }

void SceneTree::free_node(Node* node) {
  if (node == root_.get()) {
    node->queued_ = false;  // the root lives as long as the tree
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // The root is not freed, so descendants doomed only through it are released again. The walk
      // stops at a node queued in its own right, leaving its subtree as it was.
      n->doomed_ = n->queued_;
      if (!n->queued_)
        for (auto& c : n->children_) stack.push_back(c.get());
    }
    return;
  }
  Node* parent = node->parent_;
  if (!parent) return;  // detached: its owner decides
  std::unique_ptr<Node> owned = parent->remove_child(node);
  owned.reset();
}

void SceneTree::flush_deferred() {
  if (flushing_) return;  // a deferred call asked for a flush: the running one continues
  flushing_ = true;
  for (int round = 0; round < kFlushRounds; ++round) {
    if (deferred_.empty() && free_queue_.empty()) break;
    running_.clear();
    // Swapping first lets running calls queue new ones without disturbing this loop; those run in
    // the next round. A call that queues itself again runs 16 times, then waits for the next
    // flush.
    running_.swap(deferred_);
    for (auto& call : running_) {
      // The flag tells a call whose target is gone from one that never had a target, as both hold
      // an empty reference.
      if (call.targeted && !call.target.get()) continue;
      call.fn();
    }
    running_.clear();
    freeing_.clear();
    freeing_.swap(free_queue_);
    for (auto& ref : freeing_) {
      if (Node* n = ref.get()) free_node(n);
    }
    freeing_.clear();
  }
  flushing_ = false;
}

}  // namespace vg
