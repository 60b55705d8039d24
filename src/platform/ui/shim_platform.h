/*
 * Declares a node that owns its children and the tree object that owns the root node. Ownership
 * runs downwards through unique_ptr, while the parent and tree links are plain back pointers that
 * set_tree, add_child and remove_child keep in step. Subclasses hook in through the virtual
 * methods, and node_added reports nodes as they join.
 */
#pragma once
// TEMPORARY stand-ins for the scene and render types until they land on this branch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/signal.h"

namespace vg { class Canvas; }

namespace vg {

class SceneTree;
class Node {
 public:
  virtual ~Node();
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* add_child(std::unique_ptr<Node> child);
  std::unique_ptr<Node> remove_child(Node* child);
  bool visible() const { return visible_; }
  void set_visible(bool v) { visible_ = v; }
  // Climbs to the topmost ancestor, so hiding one node hides its whole subtree without touching
  // the children's own flags.
  bool is_visible_in_tree() const { return visible_ && (!parent_ || parent_->is_visible_in_tree()); }
  void add_to_group(const std::string& g) { groups_.insert(g); }
  void remove_from_group(const std::string& g) { groups_.erase(g); }
  bool is_in_group(const std::string& g) const { return groups_.count(g) != 0; }
  SceneTree* tree() const { return tree_; }
  bool is_inside_tree() const { return tree_ != nullptr; }
  Node* get_node(std::string_view path) const;
  Node* find_child(std::string_view name, bool recursive = true) const;
  virtual void process(double) {}
  virtual void draw(Canvas&) {}
  virtual void enter_tree() {}
  virtual void exit_tree() {}

 private:
  // The SceneTree constructor needs the private set_tree to bind the root, which has no parent to
  // pass the tree on.
  friend class SceneTree;
  void set_tree(SceneTree* t);
  std::string name_;
  Node* parent_ = nullptr;
  SceneTree* tree_ = nullptr;
  bool visible_ = true;
  std::set<std::string> groups_;
  std::vector<std::unique_ptr<Node>> children_;
};
class SceneTree {
 public:
  SceneTree();
  Node* root() { return root_.get(); }
  // Declared before root_, so it is already built when the constructor emits it for the root.
  Signal<Node*> node_added;

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace vg
