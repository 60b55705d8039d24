/*
 * Exercises a scene tree through nodes that write each hook call into a shared log, so that order
 * as well as presence can be compared. Most tests build a small tree, change it between frames or
 * from inside a running callback, advance it with process_frame and read the log. A frame runs the
 * process pass, then the physics ticks, then deferred calls, then queued frees, and the tests rely
 * on that order. Others cover the fixed step driver, node lookup, weak references, visibility and
 * transforms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/scene/canvas_layer.h"
#include "platform/scene/node_2d.h"
#include "platform/scene/scene_tree.h"

using namespace vg;

namespace {

// Records every hook into a shared log as "<hook>:<name>".
class Probe : public Node {
 public:
  Probe(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
  void enter_tree() override { log_->push_back("enter:" + name()); }
  void exit_tree() override { log_->push_back("exit:" + name()); }
  void ready() override { log_->push_back("ready:" + name()); }
  void process(double) override {
    // Counted on every call, but logged just on request, so tests of other hooks keep short logs.
    // The action runs last, so whatever it causes is logged after this node's own entry.
    ++frames;
    if (log_process) log_->push_back("process:" + name());
    if (on_process) on_process();
  }
  void physics_process(double delta) override {
    ++ticks;
    // Kept so a test can check that ticks receive the fixed step and not the frame's length.
    last_tick = delta;
    if (on_physics) on_physics();
  }
  int frames = 0;
  int ticks = 0;
  double last_tick = 0;
  bool log_process = false;
  std::function<void()> on_process;
  std::function<void()> on_physics;

 private:
  std::vector<std::string>* log_;
};

std::vector<std::string> names(const std::vector<Node*>& nodes) {
  std::vector<std::string> out;
  for (Node* n : nodes) out.push_back(n->name());
  return out;
}

}  // namespace

TEST(SceneTree, LifecycleHooksAndTreeSignals) {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  auto added = tree.node_added.connect([&](Node* n) { log.push_back("added:" + n->name()); });
  auto removed = tree.node_removed.connect([&](Node* n) { log.push_back("removed:" + n->name()); });

  auto a = std::make_unique<Probe>("A", &log);
  // B and C are attached while A is still outside the tree, so a single add_child later brings in
  // the whole subtree.
  a->emplace_child<Probe>("B", &log);
  a->emplace_child<Probe>("C", &log);
  Node* a_raw = tree.root()->add_child(std::move(a));
  // Entering goes parent first, each enter followed by its signal. Ready waits until the whole
  // subtree is inside and goes children first, so a node can rely on its children being ready.
  EXPECT_EQ(log, (std::vector<std::string>{"enter:A", "added:A", "enter:B", "added:B", "enter:C", "added:C",
                                            "ready:B", "ready:C", "ready:A"}));
  // The three probes plus the root.
  EXPECT_EQ(tree.node_count(), 4u);

  log.clear();
  // Leaving runs in the reverse of entering, children before parents, and ownership of the subtree
  // passes to the caller. Keeping it here is what allows it to be added again below.
  std::unique_ptr<Node> back = tree.root()->remove_child(a_raw);
  ASSERT_TRUE(back);
  EXPECT_EQ(log, (std::vector<std::string>{"exit:C", "removed:C", "exit:B", "removed:B", "exit:A", "removed:A"}));
  EXPECT_FALSE(back->is_inside_tree());
  EXPECT_EQ(back->tree(), nullptr);
  EXPECT_EQ(tree.node_count(), 1u);

  // Re-entering calls enter_tree again but ready() only once per node.
  log.clear();
  tree.root()->add_child(std::move(back));
  EXPECT_EQ(log, (std::vector<std::string>{"enter:A", "added:A", "enter:B", "added:B", "enter:C", "added:C"}));
}

TEST(SceneTree, PauseModesDecideWhoRuns) {
  struct Case {
    const char* label;
    PauseMode parent;
    PauseMode child;
    bool paused;
    bool child_runs;
  };
  // A mode set on the child wins over its parent's. Inherit takes the answer from above, and at
  // the root that means stopping while paused.
  const Case cases[] = {
      {"running tree, stop", PauseMode::Inherit, PauseMode::Stop, false, true},
      {"paused, inherit from root", PauseMode::Inherit, PauseMode::Inherit, true, false},
      {"paused, inherit from always", PauseMode::Always, PauseMode::Inherit, true, true},
      {"paused, stop under always", PauseMode::Always, PauseMode::Stop, true, false},
      {"paused, always under stop", PauseMode::Stop, PauseMode::Always, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
    SceneTree tree;
    auto* parent = tree.root()->emplace_child<Probe>("P", &log);
    auto* child = parent->emplace_child<Probe>("C", &log);
    parent->set_pause_mode(c.parent);
    child->set_pause_mode(c.child);
    tree.set_paused(c.paused);
    EXPECT_EQ(child->can_process(), c.child_runs);
    // One sixtieth of a second is worth a single tick here, so frames and ticks can both be
    // expected to be 1 or 0, in agreement with can_process.
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(child->frames, c.child_runs ? 1 : 0);
    EXPECT_EQ(child->ticks, c.child_runs ? 1 : 0);
  }
}

TEST(SceneTree, PauseModeChangeAppliesOnNextFrame) {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  auto* p = tree.root()->emplace_child<Probe>("P", &log);
  tree.set_paused(true);
  tree.process_frame(0.01);
  EXPECT_EQ(p->frames, 0);
  p->set_pause_mode(PauseMode::Always);
  tree.process_frame(0.01);
  EXPECT_EQ(p->frames, 1);
  // Even in an unpaused state there is no tree to run it, so a node outside one cannot process.
  Probe detached("D", &log);
  EXPECT_FALSE(detached.can_process());
}

TEST(SceneTree, GroupsListMembersInTreeOrder) {
  SceneTree tree;
  Node* a = tree.root()->emplace_child<Node>("a");
  Node* b = tree.root()->emplace_child<Node>("b");
  Node* b1 = b->emplace_child<Node>("b1");
  Node* a1 = a->emplace_child<Node>("a1");
  // Joined in an order unrelated to the tree.
  for (Node* n : {b1, b, a1, a}) n->add_to_group("enemies");
  EXPECT_EQ(names(tree.nodes_in_group("enemies")), (std::vector<std::string>{"a", "a1", "b", "b1"}));

  // Group order follows the tree rather than the time of joining, so moving b to the front brings
  // b1 along with it.
  tree.root()->move_child(b, 0);
  EXPECT_EQ(names(tree.nodes_in_group("enemies")), (std::vector<std::string>{"b", "b1", "a", "a1"}));
  EXPECT_EQ(tree.first_node_in_group("enemies"), b);

  a1->remove_from_group("enemies");
  EXPECT_FALSE(a1->is_in_group("enemies"));
  // Taking b out hides b1 from the group query as well, because the query covers nodes inside the
  // tree.
  std::unique_ptr<Node> gone = tree.root()->remove_child(b);
  EXPECT_EQ(names(tree.nodes_in_group("enemies")), (std::vector<std::string>{"a"}));
  // Membership is kept by the node and comes back with it.
  EXPECT_TRUE(b1->is_in_group("enemies"));
  // Added back at the end, so b now comes after a, unlike before its removal.
  tree.root()->add_child(std::move(gone));
  EXPECT_EQ(names(tree.nodes_in_group("enemies")), (std::vector<std::string>{"a", "b", "b1"}));
  EXPECT_EQ(tree.group_size("enemies"), 3u);
  EXPECT_TRUE(tree.nodes_in_group("nobody").empty());

  a->queue_free();
  // queue_free only marks the node; it is freed at the end of a frame. A frame of zero length is
  // enough, and a1 goes with its parent.
  tree.process_frame(0.0);
  EXPECT_EQ(names(tree.nodes_in_group("enemies")), (std::vector<std::string>{"b", "b1"}));
}

TEST(SceneTree, CallGroupSkipsMembersFreedOnTheWay) {
  SceneTree tree;
  std::vector<Node*> nodes;
  for (int i = 0; i < 4; ++i) {
    nodes.push_back(tree.root()->emplace_child<Node>("n" + std::to_string(i)));
    nodes.back()->add_to_group("loot");
  }
  std::vector<std::string> seen;
  tree.call_group("loot", [&](Node& n) {
    seen.push_back(n.name());
    // The returned owner is discarded, so n2 is destroyed while the group is being walked. The
    // walk has to notice this before reaching n2, or it would call through a dangling pointer.
    if (n.name() == "n1") tree.root()->remove_child(nodes[2]);  // destroyed at once
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"n0", "n1", "n3"}));
}

TEST(SceneTree, NodeFreedDuringIterationIsNotProcessedAfterwards) {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  auto* first = tree.root()->emplace_child<Probe>("first", &log);
  auto* queued = tree.root()->emplace_child<Probe>("queued", &log);
  auto* subtree = tree.root()->emplace_child<Probe>("subtree", &log);
  auto* inner = subtree->emplace_child<Probe>("inner", &log);
  auto* removed = tree.root()->emplace_child<Probe>("removed", &log);
  auto* last = tree.root()->emplace_child<Probe>("last", &log);
  for (Probe* p : {first, queued, subtree, inner, removed, last}) p->log_process = true;

  // These references are watched after the frame, when the raw pointers to the same nodes may no
  // longer be used.
  NodeRef<Probe> queued_ref = queued;
  NodeRef<Probe> inner_ref = inner;
  log.clear();
  // Two ways of freeing in one pass: queued nodes stay alive until the frame's end but must not
  // run, while the removed one is gone before the pass reaches it.
  first->on_process = [&] {
    queued->queue_free();
    subtree->queue_free();
    tree.root()->remove_child(removed);  // freed right away
  };
  tree.process_frame(0.0);
  // The exit of the removed node comes right after first, still within the pass. The queued ones
  // follow after last, in queue order, with inner leaving before its parent.
  EXPECT_EQ(log, (std::vector<std::string>{"process:first", "exit:removed", "process:last", "exit:queued",
                                            "exit:inner", "exit:subtree"}));
  EXPECT_TRUE(queued_ref.is_null());
  EXPECT_TRUE(inner_ref.is_null());
  EXPECT_EQ(tree.root()->child_count(), 2u);

  log.clear();
  // The action has captured pointers to nodes that are now freed, so it must not run again.
  first->on_process = nullptr;
  tree.process_frame(0.0);
  EXPECT_EQ(log, (std::vector<std::string>{"process:first", "process:last"}));
}

TEST(SceneTree, NodesAddedDuringAPassStartNextFrame) {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  auto* spawner = tree.root()->emplace_child<Probe>("spawner", &log);
  Probe* spawned = nullptr;
  spawner->on_process = [&] {
    // Spawns once; without the guard the second frame would add another node.
    if (!spawned) spawned = tree.root()->emplace_child<Probe>("spawned", &log);
  };
  tree.process_frame(0.0);
  ASSERT_NE(spawned, nullptr);
  // Already in the tree, yet the running pass does not pick it up. The frame has zero length, so
  // no tick is due either.
  EXPECT_EQ(spawned->frames, 0);
  tree.process_frame(0.0);
  EXPECT_EQ(spawned->frames, 1);
}

TEST(SceneTree, FrameOrderIsProcessThenTicksThenDeferredThenFrees) {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  auto* a = tree.root()->emplace_child<Probe>("a", &log);
  auto* doomed = tree.root()->emplace_child<Probe>("doomed", &log);
  a->on_process = [&] {
    log.push_back("frame");
    tree.call_deferred([&] { log.push_back("deferred"); });
    // The node is queued for freeing just below, but frees come after deferred calls, so it is
    // still alive at the flush and the call runs.
    tree.call_deferred(*doomed, [&] { log.push_back("deferred-on-doomed"); });
    doomed->queue_free();
  };
  a->on_physics = [&] { log.push_back("tick"); };
  // At 60 ticks a second a frame of 2 / 60 owes two ticks, well below the limit of 8.
  tree.set_physics_rate(60, 8);
  log.clear();
  tree.process_frame(2.0 / 60.0);
  EXPECT_EQ(log, (std::vector<std::string>{"frame", "tick", "tick", "deferred", "deferred-on-doomed", "exit:doomed"}));

  // A call aimed at a node freed before the flush is skipped.
  log.clear();
  // Both actions are dropped before going on: the first one refers to doomed, which no longer
  // exists.
  a->on_process = nullptr;
  a->on_physics = nullptr;
  auto* victim = tree.root()->emplace_child<Probe>("victim", &log);
  log.clear();
  tree.call_deferred(*victim, [&] { log.push_back("should not run"); });
  // The result is discarded, so victim dies here and the queued call has lost its target.
  tree.root()->remove_child(victim);
  tree.process_frame(0.0);
  EXPECT_EQ(log, (std::vector<std::string>{"exit:victim"}));
}

TEST(SceneTree, DeferredCallsQueuedByDeferredCallsRunInTheSameFlush) {
  SceneTree tree;
  int runs = 0;
  // The function refers to itself by reference, so it has to stay in scope until the flush is
  // over. Runs 1 to 4 queue another call and the fifth does not.
  std::function<void()> chain = [&] {
    if (++runs < 5) tree.call_deferred(chain);
  };
  tree.call_deferred(chain);
  tree.process_frame(0.0);
  EXPECT_EQ(runs, 5);

  // A call that always re-queues itself cannot hang the frame.
  runs = 0;
  std::function<void()> forever = [&] {
    ++runs;
    tree.call_deferred(forever);
  };
  tree.call_deferred(forever);
  tree.process_frame(0.0);
  EXPECT_GT(runs, 0);
  // The flush has to stop by its own limit. The exact number is left open, so just a loose bound
  // is checked.
  EXPECT_LT(runs, 100);
}

TEST(SceneTree, QueueFreeOfTheRootIsIgnored) {
  SceneTree tree;
  tree.root()->queue_free();
  tree.process_frame(0.0);
  // Fatal, since the lines below use the root.
  ASSERT_NE(tree.root(), nullptr);
  EXPECT_TRUE(tree.root()->is_inside_tree());
  EXPECT_FALSE(tree.root()->is_queued_for_deletion());
}

TEST(FixedStepDriver, CatchUpIsLimitedAndExcessDropped) {
  struct Case {
    int rate;
    int max_steps;
    std::vector<double> frames;
    std::vector<int> steps;
  };
  // Each row gives the tick rate, the limit per frame, the frame lengths and the steps expected
  // for each. In the second row half steps add up, so every other frame runs one.
  const Case cases[] = {
      {60, 8, {1.0 / 60, 1.0 / 60, 1.0 / 60}, {1, 1, 1}},
      {60, 8, {1.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120}, {0, 1, 0, 1}},
      {60, 8, {0.5, 1.0 / 60}, {8, 1}},  // 30 steps owed, 8 run, the rest dropped
      {30, 4, {1.0, 0.0}, {4, 0}},
      {20, 3, {0.2, 0.05}, {3, 1}},
      {60, 8, {-1.0, NAN, INFINITY, 1.0 / 60}, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "/" << c.max_steps);
    // One driver serves the whole row, because time left over from one frame counts toward the
    // next.
    FixedStepDriver d(c.rate, c.max_steps);
    std::vector<int> got;
    for (double f : c.frames) {
      got.push_back(d.advance(f));
      // What is left after whole steps is less than one step, even when steps were dropped or the
      // frame length was not a usable number.
      EXPECT_GE(d.fraction(), 0.0);
      EXPECT_LT(d.fraction(), 1.0);
    }
    EXPECT_EQ(got, c.steps);
  }
  FixedStepDriver d(60, 8);
  d.advance(0.5);
  // Half a second at 60 a second owes 30 steps: 8 run, 22 are dropped.
  EXPECT_EQ(d.dropped_steps(), 22u);
  // Zero is raised to one for both values, so the step length never divides by zero and a frame
  // can always advance.
  d.set_rate(0, 0);
  EXPECT_EQ(d.ticks_per_second(), 1);
  EXPECT_EQ(d.max_steps(), 1);
}

TEST(SceneTree, TicksUseTheStepLengthAndFollowRateChanges) {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  auto* p = tree.root()->emplace_child<Probe>("p", &log);
  tree.set_physics_rate(20, 3);
  // A whole second owes 20 ticks, but 3 is the limit, each 1 / 20 of a second long.
  tree.process_frame(1.0);
  EXPECT_EQ(p->ticks, 3);
  EXPECT_DOUBLE_EQ(p->last_tick, 0.05);
  EXPECT_EQ(tree.physics_ticks_per_second(), 20);
}

TEST(Node, PathsAndLookups) {
  SceneTree tree;
  Node* world = tree.root()->emplace_child<Node>("World");
  Node* ui = tree.root()->emplace_child<Node>("UI");
  Node* hud = ui->emplace_child<Node>("Hud");
  Node* label = hud->emplace_child<Node>("Label");
  world->emplace_child<Node>("Label");  // same name, earlier in tree order

  EXPECT_EQ(tree.root()->get_node("UI/Hud/Label"), label);
  EXPECT_EQ(hud->get_node("../../World"), world);
  EXPECT_EQ(hud->get_node("."), hud);
  // A leading slash starts from the top, and the first part must name the root; another name there
  // finds nothing.
  EXPECT_EQ(label->get_node("/root/UI"), ui);
  EXPECT_EQ(tree.get_node("/root"), tree.root());
  EXPECT_EQ(tree.get_node("UI/Missing"), nullptr);
  EXPECT_EQ(tree.get_node("/other/UI"), nullptr);
  EXPECT_EQ(tree.root()->get_node(".."), nullptr);
  EXPECT_EQ(ui->find_child("Label"), label);
  // Passing false limits the search to direct children, and Label sits one level deeper.
  EXPECT_EQ(ui->find_child("Label", false), nullptr);
  // The search goes depth first, so the one under World is found before the deeper one under UI.
  EXPECT_EQ(tree.root()->find_child("Label")->parent(), world);
  EXPECT_EQ(label->path(), "/root/UI/Hud/Label");
  EXPECT_TRUE(ui->is_ancestor_of(label));
  EXPECT_FALSE(label->is_ancestor_of(ui));
  EXPECT_FALSE(ui->is_ancestor_of(ui));
}

TEST(Node, MoveChildReordersAndClamps) {
  Node parent("p");
  Node* a = parent.emplace_child<Node>("a");
  Node* b = parent.emplace_child<Node>("b");
  Node* c = parent.emplace_child<Node>("c");
  parent.move_child(c, 0);
  // An index past the end means the last place. The order goes from a, b, c to c, a, b and then to
  // c, b, a.
  parent.move_child(a, 99);
  EXPECT_EQ(parent.child(0), c);
  EXPECT_EQ(parent.child(1), b);
  EXPECT_EQ(parent.child(2), a);
  // Every sibling's stored index has to be kept up to date, not just the moved one's.
  for (std::size_t i = 0; i < parent.child_count(); ++i) EXPECT_EQ(parent.child(i)->index_in_parent(), i);
  EXPECT_EQ(parent.remove_child(&parent), nullptr);  // not its own child
  Node stranger("s");
  EXPECT_EQ(parent.remove_child(&stranger), nullptr);
}

TEST(Node, IdsAreUniqueAndRefsGoNullWhenFreed) {
  // Taken as a baseline, so nodes alive elsewhere do not upset the count.
  const std::size_t before = Node::live_count();
  std::set<ObjectId> ids;
  NodeRef<Node> ref;
  {
    Node parent("p");
    for (int i = 0; i < 50; ++i) ids.insert(parent.emplace_child<Node>("c")->object_id());
    ids.insert(parent.object_id());
    ref = parent.child(3);
    // The parent and its 50 children.
    EXPECT_EQ(Node::live_count(), before + 51);
    EXPECT_TRUE(ref);
  }
  EXPECT_EQ(ids.size(), 51u);
  // The parent's scope has ended and its children went with it, so the reference must read as null
  // instead of dangling.
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(Node::live_count(), before);
}

TEST(Node, VisibilityAndMarks) {
  Node parent("p");
  Node* child = parent.emplace_child<Node>("c");
  EXPECT_TRUE(child->is_visible_in_tree());
  parent.hide();
  // Hiding a parent leaves the child's own flag alone; just the combined answer changes.
  EXPECT_TRUE(child->visible());
  EXPECT_FALSE(child->is_visible_in_tree());
  child->set_mark("phone_text_scaled");
  EXPECT_TRUE(child->has_mark("phone_text_scaled"));
  child->set_mark("phone_text_scaled", false);
  EXPECT_FALSE(child->has_mark("phone_text_scaled"));
}

TEST(Node2D, GlobalTransformChainsThroughNode2DParentsOnly) {
  SceneTree tree;
  auto* layer = tree.root()->emplace_child<CanvasLayer>("Hud", 20);
  auto* outer = layer->emplace_child<Node2D>("outer");
  outer->position = {100, 50};
  outer->scale = {2, 2};
  outer->z_index = 5;
  auto* inner = outer->emplace_child<Node2D>("inner");
  inner->position = {10, 0};
  inner->z_index = -2;
  // The parent's scale applies to the offset: 100 + 2 * 10 = 120.
  EXPECT_EQ(inner->global_position(), Vec2(120, 50));
  EXPECT_EQ(inner->to_local({140, 50}), Vec2(10, 0));  // inner inherits the scale of 2
  // Relative by default, so the parent's 5 and the child's -2 add up to 3.
  EXPECT_EQ(inner->effective_z_index(), 3);
  inner->z_as_relative = false;
  EXPECT_EQ(inner->effective_z_index(), -2);

  // Stored as a local position, so the parent's transform is undone: (70 - 50) / 2 gives y = 10.
  inner->set_global_position({100, 70});
  EXPECT_EQ(inner->position, Vec2(0, 10));

  // A plain node between two Node2Ds starts a fresh space.
  Node* plain = outer->emplace_child<Node>("plain");
  auto* under_plain = plain->emplace_child<Node2D>("under");
  under_plain->position = {1, 2};
  EXPECT_EQ(under_plain->global_position(), Vec2(1, 2));
  // The lookup climbs through plain nodes, even though transforms do not pass through them.
  EXPECT_EQ(CanvasLayer::of(under_plain), layer);
  EXPECT_EQ(layer->layer, 20);
  EXPECT_EQ(CanvasLayer::of(tree.root()), nullptr);

  int drawn = 0;
  // Cleared first, so the flag seen afterwards can come only from setting the callback.
  inner->clear_redraw_queued();
  inner->set_draw_callback([&](Canvas&) { ++drawn; });
  EXPECT_TRUE(inner->redraw_queued());
  EXPECT_TRUE(inner->has_draw_callback());
}

namespace {

// Nodes that log "p:<name>" per frame and "t:<name>" per tick, and a few that
// override only one hook or inherit their hooks; plain Nodes sit between them.
class Tracer : public Node {
 public:
  Tracer(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
  void process(double) override {
    log_->push_back("p:" + name());
    if (on_process) {
      // Moved into a local and cleared before the call, so the action runs once and stays intact
      // even if it changes this node.
      auto action = std::move(on_process);
      on_process = nullptr;
      action();
    }
  }
  void physics_process(double) override { log_->push_back("t:" + name()); }
  std::function<void()> on_process;  // runs once

 protected:
  std::vector<std::string>* log_;
};
// Overrides nothing itself, yet has to be visited in both passes because its base class does.
class InheritsTracer : public Tracer {
 public:
  using Tracer::Tracer;
};
// Must be left out of the tick pass, so it has no "t:" entry in the expected logs.
class FrameOnly : public Node {
 public:
  FrameOnly(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
  void process(double) override { log_->push_back("p:" + name()); }

 private:
  std::vector<std::string>* log_;
};
class TickOnly : public Node {
 public:
  TickOnly(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
  void physics_process(double) override { log_->push_back("t:" + name()); }

 private:
  std::vector<std::string>* log_;
};

// root
//   A (Tracer: runs the case's action in its first process)
//   box (Node)
//     B (FrameOnly)
//     sprite (Node)
//       C (TickOnly)
//   D (InheritsTracer)
//   E (Tracer)
struct PassScene {
  std::vector<std::string> log;  // outlives the tree, whose end calls exit_tree
  SceneTree tree;
  // Declared after the log and the tree, so these nodes are destroyed before either.
  std::vector<std::unique_ptr<Node>> held;  // nodes taken out and kept alive
  Tracer* a;
  Node* box;
  FrameOnly* b;
  Node* sprite;
  TickOnly* c;
  InheritsTracer* d;
  Tracer* e;
  PassScene() {
    // With a limit of one, a frame of 1 / 60 gives exactly one tick pass, so each hook shows up at
    // most once per frame.
    tree.set_physics_rate(60, 1);
    a = tree.root()->emplace_child<Tracer>("A", &log);
    box = tree.root()->emplace_child<Node>("box");
    b = box->emplace_child<FrameOnly>("B", &log);
    sprite = box->emplace_child<Node>("sprite");
    c = sprite->emplace_child<TickOnly>("C", &log);
    d = tree.root()->emplace_child<InheritsTracer>("D", &log);
    e = tree.root()->emplace_child<Tracer>("E", &log);
    // The plain nodes and C stay out, so the group has four members.
    for (Node* n : std::initializer_list<Node*>{a, b, d, e}) n->add_to_group("actors");
  }
  // Clears what earlier frames logged, then returns a copy of this frame's entries: the process
  // ones first, then the ticks.
  std::vector<std::string> frame() {
    log.clear();
    tree.process_frame(1.0 / 60.0);
    return log;
  }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(SceneTree, PassesVisitOverridersInTreeOrderThroughChangesMidPass) {
  struct Case {
    const char* label;
    std::function<void(PassScene&)> action;  // run inside A's first process()
    Log first;
    Log second;
  };
  const Case cases[] = {
      {"no change", [](PassScene&) {}, {"p:A", "p:B", "p:D", "p:E", "t:A", "t:C", "t:D", "t:E"},
       {"p:A", "p:B", "p:D", "p:E", "t:A", "t:C", "t:D", "t:E"}},
      {"a later node taken out (kept alive) is skipped",
       [](PassScene& s) { s.held.push_back(s.tree.root()->remove_child(s.d)); },
       {"p:A", "p:B", "p:E", "t:A", "t:C", "t:E"}, {"p:A", "p:B", "p:E", "t:A", "t:C", "t:E"}},
      {"a later node destroyed at once is skipped",
       [](PassScene& s) { s.tree.root()->remove_child(s.e); },
       {"p:A", "p:B", "p:D", "t:A", "t:C", "t:D"}, {"p:A", "p:B", "p:D", "t:A", "t:C", "t:D"}},
      {"taken out after a group query rebuilt the order mid-pass",
       [](PassScene& s) {
         // Adding F makes the tree order out of date and the group query rebuilds it while the
         // pass is still running. The removals after that must still be honoured by the pass
         // already under way.
         s.tree.root()->emplace_child<Tracer>("F", &s.log);
         EXPECT_EQ(s.tree.nodes_in_group("actors").size(), 4u);
         s.held.push_back(s.tree.root()->remove_child(s.d));
         s.held.push_back(s.box->remove_child(s.sprite));
       },
       {"p:A", "p:B", "p:E", "t:A", "t:E", "t:F"}, {"p:A", "p:B", "p:E", "p:F", "t:A", "t:E", "t:F"}},
      {"a queued subtree runs no more", [](PassScene& s) { s.box->queue_free(); },
       {"p:A", "p:D", "p:E", "t:A", "t:D", "t:E"}, {"p:A", "p:D", "p:E", "t:A", "t:D", "t:E"}},
      {"nodes added mid-pass start with the next pass",
       [](PassScene& s) {
         // G has to wait for the next frame, as the process pass is already running. H is due in
         // the tick pass, which starts later in this same frame, so its tick shows up at once.
         s.sprite->emplace_child<FrameOnly>("G", &s.log);
         s.tree.root()->add_child(std::make_unique<TickOnly>("H", &s.log));
       },
       {"p:A", "p:B", "p:D", "p:E", "t:A", "t:C", "t:D", "t:E", "t:H"},
       {"p:A", "p:B", "p:G", "p:D", "p:E", "t:A", "t:C", "t:D", "t:E", "t:H"}},
      {"a move keeps this pass's order and changes the next",
       [](PassScene& s) { s.tree.root()->move_child(s.e, 1); },
       {"p:A", "p:B", "p:D", "p:E", "t:A", "t:E", "t:C", "t:D"},
       {"p:A", "p:E", "p:B", "p:D", "t:A", "t:E", "t:C", "t:D"}},
      {"a node moved elsewhere mid-pass waits for the next pass",
       [](PassScene& s) { s.a->add_child(s.box->remove_child(s.b)); },
       {"p:A", "p:D", "p:E", "t:A", "t:C", "t:D", "t:E"}, {"p:A", "p:B", "p:D", "p:E", "t:A", "t:C", "t:D", "t:E"}},
      {"pausing mid-pass stops the rest but the always nodes",
       [](PassScene& s) {
         // B still counts as stopped in the running pass, so it is missing from the first log. C
         // ticks in the same frame, inheriting the new mode from box through sprite.
         s.box->set_pause_mode(PauseMode::Always);
         s.tree.set_paused(true);
       },
       // Pausing counts at once, the pause mode from the next pass (here the ticks).
       {"p:A", "t:C"}, {"p:B", "t:C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PassScene scene;
    // Captured by reference, which holds because both frames run before this iteration ends.
    scene.a->on_process = [&scene, &c] { c.action(scene); };
    EXPECT_EQ(scene.frame(), c.first);
    // The action has been used up, so this frame shows the settled state after the change.
    EXPECT_EQ(scene.frame(), c.second);
  }
}
