/*
 * Keeps a tree of named nodes consistent as subtrees are attached, detached and searched.
 * add_child and remove_child change ownership and the parent link, and rely on set_tree to carry
 * tree membership down the subtree and call the enter and exit hooks. Lookups follow the parent
 * and child links and give null on a miss.
 */
#include "platform/ui/shim_platform.h"

namespace vg {

Node::~Node() = default;

Node* Node::add_child(std::unique_ptr<Node> child) {
  Node* c = child.get();
  c->parent_ = this;
  children_.push_back(std::move(child));
  if (tree_) c->set_tree(tree_);
  return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      std::unique_ptr<Node> out = std::move(*it);
      children_.erase(it);
      // Runs before parent_ is cleared, so exit_tree can still reach the old parent.
      out->set_tree(nullptr);
      out->parent_ = nullptr;
      return out;
    }
  }
  return nullptr;
}

void Node::set_tree(SceneTree* t) {
  // Also stops a second entry for children that enter_tree added, since add_child has already
  // joined them to the tree.
  if (tree_ == t) return;
  if (tree_) exit_tree();
  tree_ = t;
  if (tree_) {
    enter_tree();
    tree_->node_added.emit(this);
  }
  for (auto& c : children_) c->set_tree(t);
}

Node* Node::get_node(std::string_view path) const {
  const Node* cur = this;
  // "a/../b" steps to a, back up, then to b; an empty path gives this node.
  while (!path.empty() && cur) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    if (part == "..") {
      next = cur->parent_;
    } else {
      for (auto& c : cur->children_) {
        if (c->name_ == part) {
          next = c.get();
          break;
        }
      }
    }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::find_child(std::string_view name, bool recursive) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (recursive) {
      if (Node* f = c->find_child(name, true)) return f;
    }
  }
  return nullptr;
}

SceneTree::SceneTree() : root_(std::make_unique<Node>()) {
  root_->set_name("root");
  root_->set_tree(this);
}

}  // namespace vg
