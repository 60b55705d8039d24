#pragma once
// The scene tree's building block. A parent owns its children; a node is
// inside a tree while its root chain reaches a SceneTree's root.
//
// Freeing: call queue_free() to free a node (and its subtree) at the end of
// the frame. A node queued for freeing is not processed again. Removing a
// child with remove_child() hands its ownership back to the caller; never
// destroy the node whose process() is currently running.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vg {

class Canvas;  // drawing surface, defined by the render library
class SceneTree;
class Node;
class Node2D;
class CanvasLayer;

using ObjectId = std::int64_t;

// Inherit: as the parent (the root counts as Stop). Always: runs while the
// tree is paused. Stop: never runs while the tree is paused.
enum class PauseMode { Inherit, Always, Stop };

namespace detail {
struct NodeLife {
  Node* node = nullptr;
};
struct SceneGroup;
}  // namespace detail

template <class T>
class NodeRef;

class Node {
 public:
  explicit Node(std::string name = "Node");
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Unique among live objects and fixed for the node's life.
  ObjectId object_id() const { return id_; }
  // Number of nodes alive in the process.
  static std::size_t live_count();

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // --- hierarchy ---
  Node* parent() const { return parent_; }
  SceneTree* tree() const { return tree_; }
  bool is_inside_tree() const { return inside_; }
  // Takes ownership and appends; returns the child (nullptr for a null child).
  Node* add_child(std::unique_ptr<Node> child);
  template <class T, class... Args>
  T* emplace_child(Args&&... args) {
    return static_cast<T*>(add_child(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  // Detaches a direct child (leaving the tree first); nullptr when not a child.
  std::unique_ptr<Node> remove_child(Node* child);
  // Moves a direct child to `index` (clamped to the last position).
  void move_child(Node* child, std::size_t index);
  std::size_t child_count() const { return children_.size(); }
  Node* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  std::size_t index_in_parent() const { return index_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  // Relative path "A/B" ("." is this node, ".." the parent); a leading "/" starts
  // at the tree's root ("/root/A"). nullptr when any step is missing.
  Node* get_node(std::string_view path) const;
  template <class T>
  T* get_node_as(std::string_view path) const {
    return dynamic_cast<T*>(get_node(path));
  }
  // First node named `name` below this one, in tree order.
  Node* find_child(std::string_view name, bool recursive = true) const;
  bool is_ancestor_of(const Node* other) const;
  // "/root/A/B" inside a tree, else the names from the topmost ancestor.
  std::string path() const;

  // --- groups ---
  void add_to_group(std::string_view group);
  void remove_from_group(std::string_view group);
  bool is_in_group(std::string_view group) const;
  std::vector<std::string> groups() const;

  // --- marks: named flags that builders and passes set on nodes ---
  void set_mark(std::string_view mark, bool on = true);
  bool has_mark(std::string_view mark) const;

  // --- processing ---
  PauseMode pause_mode() const { return pause_mode_; }
  void set_pause_mode(PauseMode mode);
  // Inside a tree, and the tree is not paused or the effective mode is Always.
  bool can_process() const;

  bool visible() const { return visible_; }
  void set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    visibility_changed();
  }
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  // This node and every ancestor are visible.
  bool is_visible_in_tree() const;

  // Frees the node and its subtree at the end of the frame. A node outside a
  // tree is freed at the end of the first frame after it enters one.
  void queue_free();
  bool is_queued_for_deletion() const { return queued_; }

  // Cheap kind checks for tree walkers.
  virtual Node2D* as_node_2d() { return nullptr; }
  virtual const Node2D* as_node_2d() const { return nullptr; }
  virtual CanvasLayer* as_canvas_layer() { return nullptr; }
  virtual const CanvasLayer* as_canvas_layer() const { return nullptr; }

  // --- hooks ---
  // Top-down when the node enters a tree.
  virtual void enter_tree() {}
  // Bottom-up (children first) when the node leaves a tree.
  virtual void exit_tree() {}
  // Once, the first time the node enters a tree, after its children's ready().
  virtual void ready() {}
  // Every frame while can_process().
  virtual void process(double /*delta*/) {}
  // Every fixed-rate tick while can_process().
  virtual void physics_process(double /*delta*/) {}
  // Drawing hook called by the renderer.
  virtual void draw(Canvas& /*canvas*/) {}
  // A second drawing after the node's children, in the same layer: what must
  // lie over the node's own content yet under whatever is drawn after it.
  virtual bool draws_after_children() const { return false; }
  virtual void draw_after_children(Canvas& /*canvas*/) {}
  // After set_visible/show/hide changed the flag.
  virtual void visibility_changed() {}
  // After a child was added, removed or moved.
  virtual void children_changed() {}

 private:
  friend class SceneTree;
  template <class T>
  friend class NodeRef;

  struct GroupEntry {
    std::string name;
    detail::SceneGroup* group = nullptr;  // set while inside a tree
    std::size_t slot = 0;
  };

  void renumber_children(std::size_t from);
  void mark_structure_changed();

  // What every pass and the enemy presentation read first, next to the
  // object's vtable pointer: one cache line per visit.
  ObjectId id_;
  PauseMode pause_mode_ = PauseMode::Inherit;
  bool visible_ = true;
  bool queued_ = false;
  bool doomed_ = false;  // this node or an ancestor is queued for freeing
  bool ready_done_ = false;
  bool inside_ = false;
  // Tree bookkeeping, valid while the tree's order is fresh.
  bool effective_always_ = false;
  Node* parent_ = nullptr;
  SceneTree* tree_ = nullptr;
  std::string name_;
  std::vector<std::unique_ptr<Node>> children_;
  std::size_t index_ = 0;
  std::shared_ptr<detail::NodeLife> life_;
  std::vector<GroupEntry> groups_;
  std::vector<std::string> marks_;
  std::size_t order_ = 0;
  // Place in the tree's list of nodes that process (per frame) and of nodes
  // that tick (fixed rate); -1 when not listed.
  std::size_t process_slot_ = static_cast<std::size_t>(-1);
  std::size_t physics_slot_ = static_cast<std::size_t>(-1);
};

// Weak handle: get() is nullptr once the node is destroyed.
template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node) {  // NOLINT: implicit on purpose
    if (node) life_ = static_cast<const Node*>(node)->life_;
  }
  T* get() const { return life_ && life_->node ? static_cast<T*>(life_->node) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool is_null() const { return get() == nullptr; }
  void reset() { life_.reset(); }
  bool operator==(const NodeRef& o) const { return get() == o.get(); }

 private:
  std::shared_ptr<detail::NodeLife> life_;
};

}  // namespace vg
