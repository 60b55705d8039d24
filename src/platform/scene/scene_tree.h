#pragma once
// The tree of nodes with its per-frame driver.
//
// process_frame(delta), in this order:
//   1. process(delta) on every node that can process, in tree order;
//   2. the fixed-rate driver: physics_process(step) on every node, once per
//      due step (at most the driver's step limit);
//   3. deferred calls, then the nodes queued for freeing.
// Nodes added during a pass are first processed on the next pass; a node that
// leaves the tree or is queued for freeing during a pass is not processed
// again in it.
//
// A pass visits only the nodes whose class overrides its hook (a sprite that
// only draws is never visited), in tree order; the lists are rebuilt when the
// tree's structure changes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/signal.h"
#include "platform/scene/fixed_step_driver.h"
#include "platform/scene/node.h"

namespace vg {

namespace detail {
struct SceneGroup {
  std::vector<Node*> members;
  std::uint64_t sorted_version = 0;  // structure version the members were sorted under
  bool sorted = true;
};
}  // namespace detail

class SceneTree {
 public:
  SceneTree();
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  // The root node, named "root"; lives as long as the tree.
  Node* root() const { return root_.get(); }
  // Path from the root ("A/B") or absolute ("/root/A/B").
  Node* get_node(std::string_view path) const;

  bool paused() const { return paused_; }
  void set_paused(bool paused) { paused_ = paused; }

  // Emitted for every node entering the tree (after its enter_tree) and
  // leaving it (after its exit_tree).
  Signal<Node*> node_added;
  Signal<Node*> node_removed;

  void process_frame(double delta);

  // Runs at the end of the current frame (or of the next one when called
  // while the end-of-frame work is running out of rounds).
  void call_deferred(std::function<void()> fn);
  // As above, skipped when `target` is freed first.
  void call_deferred(const Node& target, std::function<void()> fn);
  // Runs deferred calls and frees queued nodes now.
  void flush_deferred();

  FixedStepDriver& fixed_step() { return fixed_; }
  const FixedStepDriver& fixed_step() const { return fixed_; }
  void set_physics_rate(int ticks_per_second, int max_steps) { fixed_.set_rate(ticks_per_second, max_steps); }
  int physics_ticks_per_second() const { return fixed_.ticks_per_second(); }
  // Wall time of the last fixed-rate step, in milliseconds (diagnostics only).
  double last_physics_step_ms() const { return last_physics_ms_; }

  // Members inside the tree, in tree order.
  std::vector<Node*> nodes_in_group(std::string_view group);
  Node* first_node_in_group(std::string_view group);
  std::size_t group_size(std::string_view group) const;
  // Calls fn on a snapshot of the group's members in tree order; members
  // freed by earlier calls are skipped.
  void call_group(std::string_view group, const std::function<void(Node&)>& fn);

  // Nodes inside the tree, the root included.
  std::size_t node_count() const { return node_count_; }
  std::uint64_t frame_count() const { return frame_count_; }

 private:
  friend class Node;
  struct DeferredCall {
    std::function<void()> fn;
    NodeRef<Node> target;
    bool targeted = false;
  };

  void enter_subtree(Node* node);
  void ready_subtree(Node* node);
  void exit_subtree(Node* node);
  void register_group(Node* node, Node::GroupEntry& entry);
  void unregister_group(Node* node, Node::GroupEntry& entry);
  void queue_for_free(Node* node);
  void structure_changed() { ++structure_version_; }
  void ensure_order();
  void sort_group(detail::SceneGroup& group);
  void run_pass(bool physics, double delta);
  void free_node(Node* node);

  std::unique_ptr<Node> root_;
  FixedStepDriver fixed_;
  bool paused_ = false;
  std::map<std::string, detail::SceneGroup, std::less<>> groups_;
  std::vector<DeferredCall> deferred_;
  std::vector<DeferredCall> running_;
  std::vector<NodeRef<Node>> free_queue_;
  std::vector<NodeRef<Node>> freeing_;
  std::vector<Node*> order_;
  std::vector<Node*> process_list_;  // nodes overriding process(), in tree order
  std::vector<Node*> physics_list_;  // nodes overriding physics_process(), in tree order
  std::vector<Node*> iter_;          // the running pass's copy of its list
  bool iter_physics_ = false;
  bool iter_slots_valid_ = false;    // the lists were not rebuilt since the pass began
  std::uint64_t structure_version_ = 1;
  std::uint64_t order_version_ = 0;
  std::uint64_t frame_count_ = 0;
  std::size_t node_count_ = 0;
  double last_physics_ms_ = 0.0;
  bool iterating_ = false;
  bool flushing_ = false;
};

}  // namespace vg
