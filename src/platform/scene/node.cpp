/*
 * Maintains the ownership tree of nodes and reports changes to the scene tree they are in. Each
 * parent owns its children through children_, while a child's parent_ and index_ mirror its place
 * there and must change along with it. Entering, leaving, group registration and delayed freeing
 * are passed on to the scene tree. Hooks can run in the middle of adding or removing, so state
 * read before them may be out of date afterwards.
 */
#include "platform/scene/node.h"

#include <algorithm>

#include "platform/scene/scene_tree.h"

namespace vg {

namespace {
// Ids only count up, so a new node does not take over a destroyed node's id.
ObjectId g_next_id = 1;
std::size_t g_live = 0;
}  // namespace

Node::Node(std::string name)
    : id_(g_next_id++), name_(std::move(name)), life_(std::make_shared<detail::NodeLife>()) {
  life_->node = this;
  ++g_live;
}

Node::~Node() {
  // Cleared before the children go, so a NodeRef to this node already yields nullptr while their
  // destructors run.
  life_->node = nullptr;
  --g_live;
  // Children go first, newest first, while this node still exists.
  while (!children_.empty()) {
    // The child leaves children_ and loses its parent before it is destroyed at the end of this
    // pass.
    std::unique_ptr<Node> last = std::move(children_.back());
    children_.pop_back();
    last->parent_ = nullptr;
  }
}

std::size_t Node::live_count() { return g_live; }

// Children before `from` must already have correct indices; only the later ones are rewritten.
void Node::renumber_children(std::size_t from) {
  for (std::size_t i = from; i < children_.size(); ++i) children_[i]->index_ = i;
}

void Node::mark_structure_changed() {
  if (inside_ && tree_) tree_->structure_changed();
}

Node* Node::add_child(std::unique_ptr<Node> child) {
  if (!child || child->parent_ || child.get() == this) return nullptr;
  Node* raw = child.get();
  raw->parent_ = this;
  raw->index_ = children_.size();
  children_.push_back(std::move(child));
  children_changed();
  if (inside_ && tree_) {
    // Kept in a local because the enter_tree handlers run below may change tree_.
    SceneTree* tree = tree_;
    tree->structure_changed();
    tree->enter_subtree(raw);
    // The whole subtree enters before ready() runs, and ready() is skipped if a handler took the
    // child out again.
    if (raw->inside_) tree->ready_subtree(raw);
  }
  return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  if (!child || child->parent_ != this) return nullptr;
  // Done while the child is still linked, so its exit_tree handlers can still reach the parent and
  // siblings.
  if (child->inside_ && tree_) tree_->exit_subtree(child);
  // exit_tree handlers may have moved children around: look the child up again.
  if (child->parent_ != this) return nullptr;
  std::size_t index = child->index_;
  // The stored index is only a shortcut: if the slot holds another node, the list is searched.
  if (index >= children_.size() || children_[index].get() != child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    index = static_cast<std::size_t>(it - children_.begin());
  }
  std::unique_ptr<Node> owned = std::move(children_[index]);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  renumber_children(index);
  owned->parent_ = nullptr;
  owned->index_ = 0;
  mark_structure_changed();
  children_changed();
  return owned;
}

void Node::move_child(Node* child, std::size_t index) {
  if (!child || child->parent_ != this || children_.empty()) return;
  const std::size_t from = child->index_;
  // `index` is the final position, counted after the child is lifted out. Moving A to 2 in A B C D
  // gives B C A D, and renumbering starts at the smaller of the two positions, 0.
  const std::size_t to = std::min(index, children_.size() - 1);
  if (from == to) return;
  std::unique_ptr<Node> owned = std::move(children_[from]);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(to), std::move(owned));
  renumber_children(std::min(from, to));
  mark_structure_changed();
  children_changed();
}

Node* Node::get_node(std::string_view path) const {
  const Node* cur = this;
  if (!path.empty() && path.front() == '/') {
    if (!tree_) return nullptr;
    cur = nullptr;  // above the root
    path.remove_prefix(1);
  }
  // Takes one part per pass. "/root/A" matches "root" against the root's name, then looks for A
  // among its children. Empty parts are skipped, so "A//B" equals "A/B", an empty path returns
  // this node, and "/" alone returns nullptr.
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty() || part == ".") {
      // nothing to do
    } else if (cur == nullptr) {
      if (part != tree_->root()->name()) return nullptr;
      cur = tree_->root();
    } else if (part == "..") {
      cur = cur->parent_;
      if (!cur) return nullptr;
    } else {
      const Node* next = nullptr;
      // Among siblings with the same name, the first one wins.
      for (const auto& c : cur->children_) {
        if (c->name_ == part) {
          next = c.get();
          break;
        }
      }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

// Depth first: a match deep inside the first child is found before a direct second child of that
// name.
Node* Node::find_child(std::string_view name, bool recursive) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (recursive) {
      if (Node* found = c->find_child(name, true)) return found;
    }
  }
  return nullptr;
}

bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

std::string Node::path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Outside a tree the topmost name gets no leading slash, giving "A/B" rather than "/A/B".
    if (inside_ || it != chain.rbegin()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

void Node::add_to_group(std::string_view group) {
  if (group.empty() || is_in_group(group)) return;
  groups_.push_back(GroupEntry{std::string(group), nullptr, 0});
  if (inside_ && tree_) tree_->register_group(this, groups_.back());
}

void Node::remove_from_group(std::string_view group) {
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (groups_[i].name != group) continue;
    // An entry added outside a tree has a null group and nothing to undo. Unregistering comes
    // before the erase because the tree is handed the entry itself.
    if (groups_[i].group && tree_) tree_->unregister_group(this, groups_[i]);
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool Node::is_in_group(std::string_view group) const {
  for (const auto& g : groups_)
    if (g.name == group) return true;
  return false;
}

std::vector<std::string> Node::groups() const {
  std::vector<std::string> out;
  out.reserve(groups_.size());
  for (const auto& g : groups_) out.push_back(g.name);
  return out;
}

// Setting a mark twice stores it once, and clearing an absent mark does nothing.
void Node::set_mark(std::string_view mark, bool on) {
  auto it = std::find(marks_.begin(), marks_.end(), mark);
  if (on && it == marks_.end()) marks_.emplace_back(mark);
  if (!on && it != marks_.end()) marks_.erase(it);
}

bool Node::has_mark(std::string_view mark) const {
  return std::find(marks_.begin(), marks_.end(), mark) != marks_.end();
}

void Node::set_pause_mode(PauseMode mode) {
  if (mode == pause_mode_) return;
  pause_mode_ = mode;
  // Counts as a structure change because effective_always_ holds only while the tree's order is
  // fresh.
  mark_structure_changed();
}

bool Node::can_process() const {
  if (!inside_ || !tree_) return false;
  if (!tree_->paused()) return true;
  // The nearest node that does not inherit decides: an Inherit child of an Always parent runs, but
  // a Stop node between them blocks it. A chain of Inherit up to the root does not run.
  for (const Node* n = this; n; n = n->parent_) {
    if (n->pause_mode_ == PauseMode::Always) return true;
    if (n->pause_mode_ == PauseMode::Stop) return false;
  }
  return false;
}

bool Node::is_visible_in_tree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

// Only this node gets queued_, while it and its descendants all get doomed_, so
// is_queued_for_deletion() does not become true for the descendants. A repeated call returns early
// and does not queue the node twice.
void Node::queue_free() {
  if (queued_) return;
  queued_ = true;
  // The whole subtree goes with it: none of it runs again.
  std::vector<Node*> stack{this};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->doomed_ = true;
    for (auto& c : n->children_) stack.push_back(c.get());
  }
  if (inside_ && tree_) tree_->queue_for_free(this);
}

}  // namespace vg
