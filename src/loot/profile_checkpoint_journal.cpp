// The loot checkpoint journal of the profile: one entry per run under
// `checkpoint_runs`, holding the run's staged gold and item events, its
// receipts and its outcome.
//
// Every change is a journal operation, a record {"op": name, ...} with a pure
// check and an apply that cannot fail. Operations carry everything they need
// (the run key, the receipt id, the owner), so replaying one later gives the
// same result, and apply is idempotent: applying an operation whose effect the
// document already holds changes nothing. The public operations read the
// current document, build the operation and commit it; values they answer
// (a receipt) are read back from the document afterwards.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"

namespace vg {

namespace {

constexpr std::int64_t GOLD_LIMIT = 9007199254740991;  // 2^53 - 1: exact in JSON
constexpr std::int64_t MAX_TIER = ProfileStore::CHAPTER_COUNT;
constexpr std::int64_t GOLD_PER_TIER = 36;
// Run seconds beyond this are no run this game plays; they would overflow a bucket.
constexpr double MAX_RUN_SECONDS = 1e9;

// Gives a field as text: missing and null become "", and other values become their JSON form, so
// an id stored as the number 7 compares equal to "7".
std::string text_field(const Record& record, std::string_view key) {
  const Record* f = find_field(record, key);
  if (!f) return "";
  if (f->is_string()) return f->get<std::string>();
  if (f->is_null()) return "";
  return dump_record(*f);
}

// Owner ids are compared in this form, so case and surrounding blanks make no difference.
std::string trimmed_lower(std::string text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t a = 0;
  std::size_t b = text.size();
  while (a < b && blank(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && blank(static_cast<unsigned char>(text[b - 1]))) --b;
  return ascii_lower(std::string_view(text).substr(a, b - a));
}

// Negative parts count as 0 and the result stops at the limit: GOLD_LIMIT - 1 plus 5 gives
// GOLD_LIMIT. The sum is formed before it is clamped, so the parts must not overflow 64 bits
// together; two values up to GOLD_LIMIT cannot.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  return std::clamp<std::int64_t>(std::max<std::int64_t>(0, a) + std::max<std::int64_t>(0, b), 0, GOLD_LIMIT);
}

// A record from the service is stored inside a run, a few levels down: one
// deeper than this is refused, so the file always stays within the parser's limit.
constexpr int MAX_SERVICE_RECORD_DEPTH = 16;

// Counts nested objects and arrays; plain values cost no level. {"a":[1]} needs two levels and is
// refused with one. The descent ends once the levels are used up, so a very deep record does not
// cause deep recursion here.
bool within_depth(const Record& value, int levels) {
  if (!value.is_structured()) return true;
  if (levels <= 0) return false;
  for (const Record& child : value)
    if (!within_depth(child, levels - 1)) return false;
  return true;
}

bool valid_outcome(const std::string& outcome) {
  return outcome == "defeat" || outcome == "abandon" || outcome == "victory";
}

// ---- reading run entries ----------------------------------------------------

const Record* find_run(const Record& data, const std::string& run_key) {
  const Record* runs = get_object(data, "checkpoint_runs");
  if (!runs) return nullptr;
  return get_object(*runs, run_key);
}

// Uses find and not [], so looking for a run that does not exist leaves the document unchanged.
Record* find_run(Record& data, const std::string& run_key) {
  auto runs = data.find("checkpoint_runs");
  if (runs == data.end() || !runs->is_object()) return nullptr;
  auto run = runs->find(run_key);
  if (run == runs->end() || !run->is_object()) return nullptr;
  return &*run;
}

// A run without an outcome is still open, which lets events be staged in it and checkpoints be
// banked.
std::string run_outcome(const Record& run) {
  const std::string outcome = text_field(run, "outcome");
  return outcome.empty() ? "playing" : outcome;
}

// A missing or unusable sequence becomes the largest value, which puts the event after the
// numbered ones.
std::int64_t event_seq(const Record& event) {
  return get_int(event, "collection_seq", 0, GOLD_LIMIT).value_or(std::numeric_limits<std::int64_t>::max());
}

// The run's events in staging order: by `collection_seq`, then by id for
// entries whose sequence is missing or shared. Never the map's key order.
std::vector<std::pair<std::string, const Record*>> events_in_order(const Record& run) {
  // The pointers lead into the run's events, so the result is good only while those events are not
  // added to or removed.
  std::vector<std::pair<std::string, const Record*>> out;
  const Record* events = get_object(run, "events");
  if (!events) return out;
  out.reserve(events->size());
  for (auto it = events->begin(); it != events->end(); ++it)
    if (it->is_object()) out.emplace_back(it.key(), &*it);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const std::int64_t sa = event_seq(*a.second);
    const std::int64_t sb = event_seq(*b.second);
    return sa != sb ? sa < sb : a.first < b.first;
  });
  return out;
}

// Copies of the ids, for apply_commit, which alters the events while it walks through them.
std::vector<std::string> event_ids_in_order(const Record& run) {
  std::vector<std::string> ids;
  for (const auto& [id, event] : events_in_order(run)) ids.push_back(id);
  return ids;
}

std::int64_t gold_amount(const Record& event) { return get_int(event, "amount", 0, GOLD_LIMIT).value_or(0); }

// An empty id is never found, so items without an id do not count as the same item.
bool inventory_holds(const Record& data, const std::string& item_id) {
  const Record* inv = get_array(data, "inventory");
  if (!inv || item_id.empty()) return false;
  for (const Record& item : *inv)
    if (item.is_object() && text_field(item, "id") == item_id) return true;
  return false;
}

void append_inventory_item(Record& data, const Record& item) {
  if (!data["inventory"].is_array()) data["inventory"] = Record::array();
  data["inventory"].push_back(item);
}

// ---- stage verdict ------------------------------------------------------------

// The fields of an event that two stagings of one event id must agree on.
Record normalised_event(const Record& event) {
  // Copies known fields only, so bookkeeping such as bucket or status cannot come in from the
  // caller. An absent amount or tier stays absent instead of becoming 0, and the stage checks then
  // refuse it.
  Record out = Record::object();
  out["event_id"] = text_field(event, "event_id");
  const std::string kind = text_field(event, "kind");
  out["kind"] = kind;
  if (kind == "gold") {
    if (const Record* a = find_field(event, "amount")) out["amount"] = *a;
    if (const Record* t = find_field(event, "chapter_tier")) out["chapter_tier"] = *t;
  } else if (const Record* item = find_field(event, "item")) {
    out["item"] = *item;
  }
  return out;
}

// Strips from the stored row what apply_stage added, leaving what normalised_event produced. A new
// bookkeeping field in apply_stage has to be listed here too, or each repeat of a staged event
// would be taken for a conflict.
bool same_event(const Record& stored, const Record& incoming) {
  Record a = stored;
  for (const char* key : {"bucket", "status", "server_acked", "collection_seq", "collected_elapsed"}) a.erase(key);
  return a == incoming;
}

struct StageVerdict {
  bool ok = false;
  bool known = false;      // the event id is in the run already (agreeing)
  std::string refusal;     // why not, when !ok
};

// Decides whether an event may be staged and why not, without changing anything. check_stage uses
// the plain answer and checkpoint_stage_event passes the reason on, so both follow the same rules.
// The order of the tests decides which reason is given when several apply.
StageVerdict stage_verdict(const Record& data, const Record& op) {
  StageVerdict v;
  const Record* run = find_run(data, text_field(op, "run_key"));
  const auto seconds = get_number(op, "seconds");
  // 1.
  if (!run) {
    v.refusal = "no_run";
    return v;
  }
  // Elapsed time is bounded here because apply_stage turns it into a whole bucket number.
  if (!seconds || *seconds < 0.0 || *seconds > MAX_RUN_SECONDS) {
    v.refusal = "invalid";
    return v;
  }
  // 2.
  if (run_outcome(*run) != "playing") {
    v.refusal = "closed";
    return v;
  }
  // 3.
  const Record* event = get_object(op, "event");
  const std::string event_id = event ? text_field(*event, "event_id") : "";
  if (!event || event_id.empty() || static_cast<std::int64_t>(event_id.size()) > ProfileStore::MAX_CHECKPOINT_EVENT_ID) {
    v.refusal = "invalid";
    return v;
  }
  // A known event is answered before the cap: a repeat of the same
  // collection is harmless even in a full run.
  const Record* events = get_object(*run, "events");
  if (const Record* old = events ? get_object(*events, event_id) : nullptr) {
    // The same event id with another amount, tier, kind or item is a conflict: the first staging
    // is neither replaced nor added to.
    if (!same_event(*old, *event)) {
      v.refusal = "conflict";
      return v;
    }
    v.ok = v.known = true;
    return v;
  }
  // 4.
  if (events && static_cast<std::int64_t>(events->size()) >= ProfileStore::MAX_CHECKPOINT_EVENTS) {
    v.refusal = "full";
    return v;
  }
  // 5.
  const std::string kind = text_field(*event, "kind");
  if (kind == "gold") {
    const auto tier = get_int(*event, "chapter_tier", 1, MAX_TIER);
    const auto amount = get_int(*event, "amount", 1, GOLD_LIMIT);
    // The greatest amount grows with the tier: 36 gold for each, so tier 2 allows 72 and refuses
    // 73.
    if (!tier || !amount || *amount > GOLD_PER_TIER * *tier) {
      v.refusal = "invalid";
      return v;
    }
  } else if (kind == "item") {
    const Record* item = get_object(*event, "item");
    const std::string item_id = item ? text_field(*item, "id") : "";
    if (!item || item_id.empty() || !VornItemFactory::validate_item(*item)) {
      v.refusal = "invalid";
      return v;
    }
    // One item may be staged under one event id per run. Without this test two events could claim
    // the same item. The inventory is not consulted here; apply_commit leaves out items already
    // owned.
    if (events) {
      for (const auto& [other_id, other] : events->items()) {
        const Record* other_item = get_object(other, "item");
        if (other_item && text_field(*other_item, "id") == item_id) {
          v.refusal = "conflict";
          return v;
        }
      }
    }
  } else {
    v.refusal = "invalid";
    return v;
  }
  v.ok = true;
  return v;
}

// ---- the operations: check and apply ------------------------------------------

struct CheckpointOp {
  // check may refuse; apply has no result, so the apply functions return without a change when
  // something they need is absent.
  bool (*check)(const Record& data, const Record& op);
  void (*apply)(Record& data, const Record& op);
};

// checkpoint_begin {run_key, match_id, owner_id}
bool check_begin(const Record&, const Record& op) {
  // The document is not examined, because beginning a run that exists is allowed and apply_begin
  // leaves it alone.
  return !text_field(op, "run_key").empty() && !text_field(op, "match_id").empty();
}
void apply_begin(Record& data, const Record& op) {
  const std::string key = text_field(op, "run_key");
  // An existing entry keeps its events, receipts and outcome; beginning again does not reset it.
  if (find_run(data, key)) return;
  if (!data["checkpoint_runs"].is_object()) data["checkpoint_runs"] = Record::object();
  data["checkpoint_runs"][key] = Record{{"match_id", text_field(op, "match_id")},
                                        {"owner_id", text_field(op, "owner_id")},
                                        {"events", Record::object()},
                                        {"receipts", Record::object()},
                                        {"outcome", "playing"},
                                        {"next_collection_seq", 0}};
}

// checkpoint_stage_event {run_key, event, seconds}
bool check_stage(const Record& data, const Record& op) { return stage_verdict(data, op).ok; }
void apply_stage(Record& data, const Record& op) {
  Record* run = find_run(data, text_field(op, "run_key"));
  const Record* event = get_object(op, "event");
  if (!run || !event) return;
  const std::string event_id = text_field(*event, "event_id");
  if (!(*run)["events"].is_object()) (*run)["events"] = Record::object();
  Record& events = (*run)["events"];
  // The first staging stands. Writing the row again would give it a new bucket and sequence and
  // set a banked event back to staged.
  if (events.contains(event_id)) return;
  const double seconds = std::clamp(number_or(op, "seconds", 0.0), 0.0, MAX_RUN_SECONDS);
  // The range ends one below the limit so that seq + 1 still fits. A missing counter starts from
  // 0, which gives the first event the sequence 1.
  std::int64_t seq = get_int(*run, "next_collection_seq", 0, GOLD_LIMIT - 1).value_or(0);
  // A sequence never repeats, even when the stored counter fell behind.
  for (auto& [id, other] : events.items()) {
    (void)id;
    // Takes the highest number in use: with a counter of 3 and an event numbered 5, the new event
    // gets 6.
    if (other.is_object()) seq = std::max(seq, get_int(other, "collection_seq", 0, GOLD_LIMIT - 1).value_or(0));
  }
  Record row = *event;
  // Buckets count from 1 and name the first timed checkpoint that may bank the event. With an
  // interval of 60 seconds, 59.9 falls in bucket 1 and 60 in bucket 2, so checkpoint 1 banks what
  // was collected before second 60.
  row["bucket"] = static_cast<std::int64_t>(std::floor(seconds / ProfileStore::CHECKPOINT_SECONDS)) + 1;
  row["status"] = "staged";
  row["server_acked"] = false;
  row["collection_seq"] = seq + 1;
  row["collected_elapsed"] = seconds;
  events[event_id] = std::move(row);
  (*run)["next_collection_seq"] = seq + 1;
}

// checkpoint_mark_remote_statuses {run_key, statuses}
bool check_statuses(const Record& data, const Record& op) {
  // The outcome is not tested, so statuses that arrive after the run has closed are still
  // recorded.
  return find_run(data, text_field(op, "run_key")) && get_object(op, "statuses");
}
// What became of a staged event, as the journal stores it.
enum class EventStatus { Staged, Banked, Lost, Unknown };

// Missing values, values that are not text and unfamiliar words all become Unknown, which leaves
// it to each caller what to do with them.
EventStatus event_status_of(const Record* value) {
  if (!value || !value->is_string()) return EventStatus::Unknown;
  const std::string& text = value->get_ref<const std::string&>();
  if (text == "staged") return EventStatus::Staged;
  if (text == "banked") return EventStatus::Banked;
  if (text == "lost") return EventStatus::Lost;
  return EventStatus::Unknown;
}
EventStatus event_status_of(const Record& value) { return event_status_of(&value); }

// Copies the service's view onto events the run already has; ids it does not know are skipped and
// no event is created. Gold and inventory stay as they are.
void apply_statuses(Record& data, const Record& op) {
  Record* run = find_run(data, text_field(op, "run_key"));
  const Record* statuses = get_object(op, "statuses");
  if (!run || !statuses || !(*run)["events"].is_object()) return;
  Record& events = (*run)["events"];
  for (auto& [event_id, status_value] : statuses->items()) {
    auto it = events.find(event_id);
    if (it == events.end() || !it->is_object()) continue;
    const EventStatus status = event_status_of(status_value);
    // A status that is not understood does not count as an acknowledgement either.
    if (status == EventStatus::Unknown) continue;
    (*it)["server_acked"] = true;
    // "staged" acknowledges the event but does not overwrite its status: an event banked locally
    // in the meantime stays banked.
    if (status != EventStatus::Staged) (*it)["status"] = status_value;
  }
}

// checkpoint_record_remote_receipt {run_key, match_id, receipt}
bool check_remote_receipt(const Record& data, const Record& op) {
  const Record* receipt = get_object(op, "receipt");
  const Record* run = find_run(data, text_field(op, "run_key"));
  // A folded run has given up its events and receipts for totals, so a receipt can no longer be
  // attached to it.
  if (!run || !receipt || find_field(*run, "folded")) return false;
  if (!within_depth(*receipt, MAX_SERVICE_RECORD_DEPTH)) return false;
  if (text_field(*receipt, "match_id") != text_field(op, "match_id") || text_field(op, "match_id").empty()) return false;
  // The owner is worked out from the document passed in: economy_profile_id if it is non-blank
  // text, otherwise device_id. The receipt must name that owner, compared without regard to case
  // or surrounding blanks.
  const Record* economy = find_field(data, "economy_profile_id");
  std::string owner = economy && economy->is_string() ? trimmed_lower(economy->get<std::string>()) : "";
  if (owner.empty()) owner = trimmed_lower(text_field(data, "device_id"));
  if (trimmed_lower(text_field(*receipt, "owner_id")) != owner) return false;
  return !text_field(*receipt, "id").empty();
}
// Files the receipt in the run and marks its listed events as banked and acknowledged. It pays
// nothing: gold and inventory are untouched, and filing the same id again replaces the stored
// receipt.
void apply_remote_receipt(Record& data, const Record& op) {
  Record* run = find_run(data, text_field(op, "run_key"));
  const Record* receipt = get_object(op, "receipt");
  if (!run || !receipt) return;
  const std::string id = text_field(*receipt, "id");
  if (!(*run)["receipts"].is_object()) (*run)["receipts"] = Record::object();
  // The listed events are marked again even when the receipt is known, so a
  // replay of the write-ahead file in order ends where the original ended.
  if ((*run)["events"].is_object()) {
    if (const Record* listed = get_array(*receipt, "event_ids")) {
      for (const Record& event_id : *listed) {
        if (!event_id.is_string()) continue;
        auto it = (*run)["events"].find(event_id.get<std::string>());
        if (it == (*run)["events"].end() || !it->is_object()) continue;
        (*it)["status"] = "banked";
        (*it)["server_acked"] = true;
      }
    }
  }
  (*run)["receipts"][id] = *receipt;
}

// checkpoint_record_remote_terminal {run_key, summary, outcome}
bool check_remote_terminal(const Record& data, const Record& op) {
  const Record* run = find_run(data, text_field(op, "run_key"));
  const Record* summary = get_object(op, "summary");
  // The current outcome is not part of the test, so the service's result is accepted for a run
  // already closed locally and replaces that outcome. Only a folded run is beyond it.
  return valid_outcome(text_field(op, "outcome")) && run && !find_field(*run, "folded") && summary &&
         within_depth(*summary, MAX_SERVICE_RECORD_DEPTH);
}
// Only staged events are lost; those banked at an earlier checkpoint keep their status.
void lose_staged_events(Record& run) {
  if (!run["events"].is_object()) return;
  for (auto& [id, event] : run["events"].items()) {
    (void)id;
    if (event.is_object() && text_field(event, "status") == "staged") event["status"] = "lost";
  }
}
// Closes the run with the service's summary. Once that summary is stored, summary_of_run takes
// gold and items from it and no longer adds up the run's own events and receipts.
void apply_remote_terminal(Record& data, const Record& op) {
  Record* run = find_run(data, text_field(op, "run_key"));
  const Record* summary = get_object(op, "summary");
  if (!run || !summary) return;
  lose_staged_events(*run);
  (*run)["outcome"] = text_field(op, "outcome");
  (*run)["remote_terminal_summary"] = *summary;
}

// checkpoint_commit_local {run_key, receipt_id, match_id, owner_id, checkpoint, index, seconds}
bool check_commit(const Record& data, const Record& op) {
  const Record* run = find_run(data, text_field(op, "run_key"));
  if (!run) return false;
  const Record* receipts = get_object(*run, "receipts");
  // Tested before the outcome, so committing again is accepted even after the run has closed;
  // apply_commit then finds the receipt and does nothing.
  if (receipts && get_object(*receipts, text_field(op, "receipt_id"))) return true;  // committed already
  if (run_outcome(*run) != "playing" || text_field(op, "receipt_id").empty()) return false;
  // A boss checkpoint takes all staged events, so index and time do not matter to it.
  if (text_field(op, "checkpoint") == "boss") return true;
  const auto index = get_int(op, "index", 1, GOLD_LIMIT);
  const auto seconds = get_number(op, "seconds");
  if (!index || !seconds || *seconds < 0.0 || *seconds > MAX_RUN_SECONDS) return false;
  // A timed checkpoint must have been reached: with an interval of 60 seconds, 125 seconds allow
  // checkpoints 1 and 2 but not 3.
  return static_cast<double>(*index) <= std::floor(*seconds / ProfileStore::CHECKPOINT_SECONDS);
}
// Banks staged events in one step: it adds their gold to both counters, puts their items in the
// bag, marks them banked and files a receipt of what was paid. A timed checkpoint takes events up
// to its bucket, a boss checkpoint all of them. Events are taken in staging order, which is also
// the order of the receipt's lists.
void apply_commit(Record& data, const Record& op) {
  const std::string run_key = text_field(op, "run_key");
  const std::string receipt_id = text_field(op, "receipt_id");
  Record* run = find_run(data, run_key);
  if (!run) return;
  if (!(*run)["receipts"].is_object()) (*run)["receipts"] = Record::object();
  // The filed receipt is what makes a repeat harmless. Without this return, a replay would pay
  // nothing but replace the receipt with an empty one, as its events are already banked.
  if ((*run)["receipts"].contains(receipt_id)) return;
  const bool boss = text_field(op, "checkpoint") == "boss";
  const std::int64_t index = get_int(op, "index", 0, GOLD_LIMIT).value_or(0);

  std::int64_t gold = 0;
  Record items = Record::array();
  Record item_ids = Record::array();
  Record event_ids = Record::array();
  // The ids come out only when events is an object, so the loop below does not run on a missing or
  // malformed value.
  const std::vector<std::string> order = event_ids_in_order(*run);
  Record& events = (*run)["events"];
  // Ids already owned or listed: one set, so a commit is linear in events and items.
  std::unordered_set<std::string> taken;
  bool inventory_read = false;
  for (const std::string& id : order) {
    Record& event = events[id];
    if (text_field(event, "status") != "staged") continue;
    // At index 2, buckets 1 and 2 are banked and bucket 3 stays staged. An event without a usable
    // bucket is treated as the latest possible one, so in practice it waits for the boss
    // checkpoint.
    if (!boss && get_int(event, "bucket", 0, GOLD_LIMIT).value_or(GOLD_LIMIT) > index) continue;
    // Listed even if the item turns out to be owned already: the receipt names each event it
    // settled, while items names what was really added.
    event_ids.push_back(id);
    const std::string kind = text_field(event, "kind");
    if (kind == "gold") {
      gold = saturating_add(gold, gold_amount(event));
    } else if (const Record* item = get_object(event, "item")) {
      const std::string item_id = text_field(*item, "id");
      // The bag is read at the first item only, so a commit of gold alone does not walk through
      // the inventory.
      if (!inventory_read) {
        inventory_read = true;
        if (const Record* inv = get_array(data, "inventory"))
          for (const Record& owned : *inv)
            if (owned.is_object()) taken.insert(text_field(owned, "id"));
      }
      // insert answers false for an id in the bag or earlier in this commit, so an item is added
      // once at most. Its event is still marked banked below.
      if (!item_id.empty() && taken.insert(item_id).second) {
        items.push_back(*item);
        item_ids.push_back(item_id);
      }
    }
    event["status"] = "banked";
  }
  // Counters of the file saturate (a gold of 2^64 - 1 is the most there is, never 0).
  data["gold"] = saturating_add(ProfileStore::whole(find_field(data, "gold")).value_or(0), gold);
  data["gold_earned_total"] =
      saturating_add(ProfileStore::whole(find_field(data, "gold_earned_total")).value_or(0), gold);
  // Must come before the receipt is built, because the receipt takes the items by move and leaves
  // this array without them.
  for (const Record& item : items) append_inventory_item(data, item);
  (*run)["receipts"][receipt_id] = Record{{"id", receipt_id},
                                               {"match_id", text_field(op, "match_id")},
                                               {"owner_id", text_field(op, "owner_id")},
                                               {"checkpoint", text_field(op, "checkpoint")},
                                               {"gold", gold},
                                               {"items", std::move(items)},
                                               {"item_ids", std::move(item_ids)},
                                               {"event_ids", std::move(event_ids)}};
}

// checkpoint_finish_loss {run_key, outcome}
bool check_finish_loss(const Record& data, const Record& op) {
  const std::string outcome = text_field(op, "outcome");
  const Record* run = find_run(data, text_field(op, "run_key"));
  if (!valid_outcome(outcome) || !run) return false;
  const std::string current = run_outcome(*run);
  // Ending a closed run again with the same outcome is accepted as a repeat; another outcome is
  // refused.
  return current == "playing" || current == outcome;
}
void apply_finish_loss(Record& data, const Record& op) {
  Record* run = find_run(data, text_field(op, "run_key"));
  // A run that is already closed is left as it is, so a replay cannot change its outcome or its
  // events.
  if (!run || run_outcome(*run) != "playing") return;
  lose_staged_events(*run);
  (*run)["outcome"] = text_field(op, "outcome");
}

// loot_add_item {item}: the post-boss window's direct add.
bool check_add_item(const Record&, const Record& op) {
  // The same check as every other way in: an item the catalogue refuses never
  // reaches the bag, not even for a session.
  const Record* item = get_object(op, "item");
  return item && !text_field(*item, "id").empty() && VornItemFactory::validate_item(*item);
}
void apply_add_item(Record& data, const Record& op) {
  const Record* item = get_object(op, "item");
  // The item's id in the bag is the sole sign of an earlier add; no receipt is kept for this
  // operation.
  if (!item || inventory_holds(data, text_field(*item, "id"))) return;
  append_inventory_item(data, *item);
}

// Ties the operation names to their functions. Each name must match the "op" text built by the
// public methods, and since those records are also replayed from the write-ahead file, renaming
// one would leave stored operations without a handler.
const std::map<std::string, CheckpointOp, std::less<>>& checkpoint_ops() {
  static const std::map<std::string, CheckpointOp, std::less<>> ops = {
      {"checkpoint_begin", {check_begin, apply_begin}},
      {"checkpoint_stage_event", {check_stage, apply_stage}},
      {"checkpoint_mark_remote_statuses", {check_statuses, apply_statuses}},
      {"checkpoint_record_remote_receipt", {check_remote_receipt, apply_remote_receipt}},
      {"checkpoint_record_remote_terminal", {check_remote_terminal, apply_remote_terminal}},
      {"checkpoint_commit_local", {check_commit, apply_commit}},
      {"checkpoint_finish_loss", {check_finish_loss, apply_finish_loss}},
      {"loot_add_item", {check_add_item, apply_add_item}},
  };
  return ops;
}

// ---- summaries ----------------------------------------------------------------

std::int64_t summary_gold(const Record& part) {
  return std::max<std::int64_t>(0, get_int(part, "gold", 0, GOLD_LIMIT).value_or(0));
}
Record summary_items(const Record& part) {
  Record out = Record::array();
  if (const Record* items = get_array(part, "items"))
    for (const Record& item : *items)
      if (item.is_object()) out.push_back(item);
  return out;
}

std::int64_t summary_gold_of(const Record& part, const char* key) {
  return std::max<std::int64_t>(0, ProfileStore::whole(find_field(part, key)).value_or(0));
}

// Gives one form of summary from three kinds of run. Folded totals are used first, then the
// service's final summary, and otherwise the run's own receipts and events are added up. No run at
// all gives zeros and the outcome "playing".
Record summary_of_run(const Record* run) {
  Record summary{{"secured_gold", 0}, {"secured_items", Record::array()}, {"lost_gold", 0},
                 {"lost_items", Record::array()}, {"pending_gold", 0}, {"pending_items", Record::array()},
                 {"terminal", false}, {"outcome", "playing"}};
  if (!run) return summary;
  // The item lists stay empty here, because folding keeps the number of items and not the items
  // themselves.
  if (const Record* folded = get_object(*run, "folded")) {
    // A closed run of an earlier session: its totals only.
    summary["secured_gold"] = summary_gold_of(*folded, "secured_gold");
    summary["lost_gold"] = summary_gold_of(*folded, "lost_gold");
    summary["terminal"] = true;
    summary["outcome"] = run_outcome(*run);
    return summary;
  }
  // Nothing is pending in this case: the service's banked and lost parts are the whole result. A
  // missing part counts as no gold and no items.
  if (const Record* remote = get_object(*run, "remote_terminal_summary")) {
    const Record none = Record::object();
    const Record* banked = get_object(*remote, "banked");
    const Record* lost = get_object(*remote, "lost");
    summary["secured_gold"] = summary_gold(banked ? *banked : none);
    summary["secured_items"] = summary_items(banked ? *banked : none);
    summary["lost_gold"] = summary_gold(lost ? *lost : none);
    summary["lost_items"] = summary_items(lost ? *lost : none);
    summary["terminal"] = true;
    const std::string outcome = text_field(*run, "outcome");
    // The service's summary means the run is over, so an absent outcome cannot be read as
    // "playing" here.
    summary["outcome"] = outcome.empty() ? "defeat" : outcome;
    return summary;
  }
  const std::string outcome = run_outcome(*run);
  summary["outcome"] = outcome;
  summary["terminal"] = outcome != "playing";
  std::int64_t secured = 0, lost = 0, pending = 0;
  if (const Record* receipts = get_object(*run, "receipts")) {
    // Receipts in staging order too: by the first collection they bank
    // (a receipt of nothing after those that bank something), not by id.
    const Record* events = get_object(*run, "events");
    std::vector<std::pair<std::int64_t, const Record*>> ordered;
    for (const Record& receipt : *receipts) {
      if (!receipt.is_object()) continue;
      // Keeps the largest value when none of the receipt's events is found, which sorts that
      // receipt last.
      std::int64_t first = std::numeric_limits<std::int64_t>::max();
      if (const Record* ids = get_array(receipt, "event_ids"); ids && events)
        for (const Record& id : *ids)
          if (const Record* e = id.is_string() ? get_object(*events, id.get<std::string>()) : nullptr)
            first = std::min(first, event_seq(*e));
      ordered.emplace_back(first, &receipt);
    }
    // A stable sort, so receipts with the same first sequence keep the order in which the run
    // stores them.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [first, receipt] : ordered) {
      secured = saturating_add(secured, summary_gold(*receipt));
      for (const Record& item : summary_items(*receipt)) summary["secured_items"].push_back(item);
    }
  }
  for (const auto& [id, event] : events_in_order(*run)) {
    const EventStatus status = event_status_of(find_field(*event, "status"));
    // Banked gold and items were already counted from the receipts; adding the events as well
    // would count them twice.
    if (status == EventStatus::Banked) continue;
    // Any status other than banked or lost, an unreadable one included, is counted as pending.
    const bool is_lost = status == EventStatus::Lost;
    if (text_field(*event, "kind") == "gold") {
      (is_lost ? lost : pending) = saturating_add(is_lost ? lost : pending, gold_amount(*event));
    } else if (const Record* item = get_object(*event, "item")) {
      summary[is_lost ? "lost_items" : "pending_items"].push_back(*item);
    }
  }
  summary["secured_gold"] = secured;
  summary["lost_gold"] = lost;
  summary["pending_gold"] = pending;
  return summary;
}

}  // namespace

// ---- identity and keys --------------------------------------------------------

// economy_owner() lives in profile_store.cpp: only a non-empty text names an owner.

std::string ProfileStore::_checkpoint_run_key(const std::string& match_id) const {
  // The key set by checkpoint_begin stays in force for its match even if the economy owner changes
  // later. The run is then still found, and owned_by_current can refuse to stage in it or bank
  // from it for the new owner.
  if (const auto known = checkpoint_run_keys_.find(match_id); known != checkpoint_run_keys_.end()) return known->second;
  return economy_owner() + "/" + match_id;
}

namespace {

// A run entry belongs to the owner it was opened for; another owner's loot is
// never staged in it nor banked from it.
bool owned_by_current(const Record* run, const std::string& owner) {
  return run && text_field(*run, "owner_id") == owner;
}

}  // namespace

// Each operation is made durable by one append to the write-ahead file
// (replayed in order at load, folded into the next whole save): no deep copy
// and no whole-profile write per pickup.
bool ProfileStore::_commit_checkpoint_op(const Record& op) { return commit_journal_op(op); }

void ProfileStore::register_checkpoint_journal_ops() {
  for (const auto& [name, handler] : checkpoint_ops()) register_journal_op(name, JournalOp{handler.check, handler.apply});
}

// ---- changing operations ------------------------------------------------------

bool ProfileStore::checkpoint_begin(const std::string& match_id) {
  // Opens a run, or takes up the one already stored for this owner and match. The key is built
  // from the current owner and not from the remembered one, so beginning again after a change of
  // owner opens a separate run.
  if (match_id.empty()) return false;
  const std::string key = economy_owner() + "/" + match_id;
  if (!find_run(data_, key) &&
      !_commit_checkpoint_op(
          Record{{"op", "checkpoint_begin"}, {"run_key", key}, {"match_id", match_id}, {"owner_id", economy_owner()}}))
    return false;
  // Remembered only once the entry exists, so a failed write does not point the match at a run
  // that is not there.
  checkpoint_run_keys_[match_id] = key;
  return true;
}

// Stages one pickup durably. On false, checkpoint_stage_refusal_ holds the reason; it is cleared
// at the start, so a reason from an earlier call does not linger after a success.
bool ProfileStore::checkpoint_stage_event(const std::string& match_id, const Record& event,
                                          double collection_seconds) {
  checkpoint_stage_refusal_.clear();
  // NaN has to be caught here, because it would pass the range test in stage_verdict: its
  // comparisons with both bounds are false.
  if (!event.is_object() || !std::isfinite(collection_seconds)) {
    checkpoint_stage_refusal_ = "invalid";
    return false;
  }
  const Record op{{"op", "checkpoint_stage_event"},
                  {"run_key", _checkpoint_run_key(match_id)},
                  {"event", normalised_event(event)},
                  {"seconds", collection_seconds}};
  const Record* run = find_run(data_, text_field(op, "run_key"));
  // Only an existing run can have the wrong owner. A missing one goes on to stage_verdict, which
  // answers "no_run".
  if (run && !owned_by_current(run, economy_owner())) {
    checkpoint_stage_refusal_ = "owner_changed";
    return false;
  }
  // Run ahead of the commit so that the caller learns the exact reason; a failure of the commit
  // itself is then reported as "write_failed".
  const StageVerdict verdict = stage_verdict(data_, op);
  if (!verdict.ok) {
    checkpoint_stage_refusal_ = verdict.refusal;
    return false;
  }
  if (verdict.known) return true;  // the first staging stands: its bucket and sequence
  if (!_commit_checkpoint_op(op)) {
    checkpoint_stage_refusal_ = "write_failed";
    return false;
  }
  return true;
}

bool ProfileStore::checkpoint_mark_remote_statuses(const std::string& match_id, const Record& statuses) {
  if (!statuses.is_object()) return false;
  return _commit_checkpoint_op(Record{
      {"op", "checkpoint_mark_remote_statuses"}, {"run_key", _checkpoint_run_key(match_id)}, {"statuses", statuses}});
}

bool ProfileStore::checkpoint_record_remote_receipt(const std::string& match_id, const Record& receipt) {
  if (!receipt.is_object()) return false;
  const Record op{{"op", "checkpoint_record_remote_receipt"},
                  {"run_key", _checkpoint_run_key(match_id)},
                  {"match_id", match_id},
                  {"receipt", receipt}};
  // The check comes before the comparison with the stored receipt, so a repeat is confirmed only
  // for a receipt that would still be accepted.
  if (!checkpoint_ops().at("checkpoint_record_remote_receipt").check(data_, op)) return false;
  const Record* run = find_run(data_, text_field(op, "run_key"));
  const Record* receipts = run ? get_object(*run, "receipts") : nullptr;
  // A receipt stored in identical form needs no further append. One with the same id but other
  // content is committed and replaces it.
  if (const Record* old = receipts ? get_object(*receipts, text_field(receipt, "id")) : nullptr; old && *old == receipt)
    return true;
  return _commit_checkpoint_op(op);
}

bool ProfileStore::checkpoint_record_remote_terminal(const std::string& match_id, const Record& summary,
                                                     const std::string& outcome) {
  if (!summary.is_object()) return false;
  return _commit_checkpoint_op(Record{{"op", "checkpoint_record_remote_terminal"},
                                      {"run_key", _checkpoint_run_key(match_id)},
                                      {"summary", summary},
                                      {"outcome", outcome}});
}

// Banks a checkpoint and answers its receipt, or an empty object when nothing was banked. Asking
// again for the same checkpoint gives the stored receipt, without paying again.
Record ProfileStore::checkpoint_commit_local(const std::string& match_id, std::int64_t index, double run_seconds,
                                             bool boss) {
  const std::string key = _checkpoint_run_key(match_id);
  const Record* run = find_run(data_, key);
  // 1.
  if (!run || !owned_by_current(run, economy_owner())) return Record::object();
  if (!boss) {
    // Checked for timed checkpoints only; a boss commit with an unusable time goes on and records
    // 0 seconds instead.
    if (!std::isfinite(run_seconds) || run_seconds < 0.0 || run_seconds > MAX_RUN_SECONDS) return Record::object();
    if (index < 1 || static_cast<double>(index) > std::floor(run_seconds / CHECKPOINT_SECONDS)) return Record::object();
  }
  // 2.
  const std::string owner = economy_owner();
  // The owner and the checkpoint are part of the receipt id, so each checkpoint of a match has one
  // receipt per owner: "m1:abc:2" for the second and "m1:abc:boss" for the boss.
  const std::string checkpoint = boss ? "boss" : std::to_string(index);
  const std::string receipt_id = match_id + ":" + owner + ":" + checkpoint;
  // Looked up before the outcome, so a caller that lost the first answer still gets its receipt
  // after the run has closed.
  if (const Record* receipts = get_object(*run, "receipts"))
    if (const Record* held = get_object(*receipts, receipt_id)) return *held;
  // 3.
  if (run_outcome(*run) != "playing") return Record::object();
  // 4-6.
  const Record op{{"op", "checkpoint_commit_local"},
                  {"run_key", key},
                  {"receipt_id", receipt_id},
                  {"match_id", match_id},
                  {"owner_id", owner},
                  {"checkpoint", checkpoint},
                  {"index", boss ? 0 : index},
                  {"seconds", std::isfinite(run_seconds) ? std::clamp(run_seconds, 0.0, MAX_RUN_SECONDS) : 0.0}};
  if (!_commit_checkpoint_op(op)) return Record::object();
  // The run is looked up again instead of using the earlier pointer, as the commit has changed the
  // document. The receipt returned is thus the stored one, with the gold and items actually
  // banked.
  const Record* after = find_run(data_, key);
  const Record* receipts = after ? get_object(*after, "receipts") : nullptr;
  const Record* receipt = receipts ? get_object(*receipts, receipt_id) : nullptr;
  return receipt ? *receipt : Record::object();
}

// Closes an open run and turns what is still staged into losses. A closed run answers true for its
// own outcome and false for another, in both cases without a write.
bool ProfileStore::checkpoint_finish_loss(const std::string& match_id, const std::string& outcome) {
  if (!valid_outcome(outcome)) return false;
  const std::string key = _checkpoint_run_key(match_id);
  const Record* run = find_run(data_, key);
  if (!run) return false;
  const std::string current = run_outcome(*run);
  if (current != "playing") return current == outcome;
  return _commit_checkpoint_op(Record{{"op", "checkpoint_finish_loss"}, {"run_key", key}, {"outcome", outcome}});
}

bool ProfileStore::add_loot_item_durably(const Record& item) {
  if (!item.is_object()) return false;
  const std::string id = text_field(item, "id");
  if (id.empty()) return false;
  // An item already in the bag counts as success, so a retry after a durable add does not add it
  // twice.
  if (inventory_holds(data_, id)) return true;
  return _commit_checkpoint_op(Record{{"op", "loot_add_item"}, {"item", item}});
}

// ---- reads --------------------------------------------------------------------

Record ProfileStore::checkpoint_pending_events(const std::string& match_id, std::int64_t limit) const {
  Record rows = Record::array();
  const Record* run = find_run(data_, _checkpoint_run_key(match_id));
  if (!run) return rows;
  // A limit of 0 or below still gives one row, and a very large one stops at MAX_PENDING_ROWS.
  const auto cap = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, MAX_PENDING_ROWS));
  for (const auto& [id, event] : events_in_order(*run)) {
    if (rows.size() >= cap) break;
    // Left out are events no longer staged and those the service has acknowledged, even if they
    // are still staged.
    if (text_field(*event, "status") != "staged" || bool_or(*event, "server_acked", false)) continue;
    Record row{{"event_id", id}, {"kind", text_field(*event, "kind")}};
    const Record* seq = find_field(*event, "collection_seq");
    const Record* at = find_field(*event, "collected_elapsed");
    // Sequence and time go out together or not at all, so a row does not carry one without the
    // other.
    if (seq && at) {
      row["collection_seq"] = *seq;
      row["collected_elapsed"] = *at;
    }
    if (text_field(*event, "kind") == "gold") {
      row["amount"] = gold_amount(*event);
      // An unusable tier is given as 1, the lowest valid one, and an unusable amount as 0.
      row["chapter_tier"] = get_int(*event, "chapter_tier", 1, MAX_TIER).value_or(1);
    } else {
      const Record* item = find_field(*event, "item");
      row["item"] = item ? *item : Record::object();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// An event banked by a local checkpoint counts as acknowledged too, even when server_acked is
// still false.
bool ProfileStore::checkpoint_event_acked(const std::string& match_id, const std::string& event_id) const {
  const Record* run = find_run(data_, _checkpoint_run_key(match_id));
  const Record* events = run ? get_object(*run, "events") : nullptr;
  const Record* event = events ? get_object(*events, event_id) : nullptr;
  if (!event) return false;
  return bool_or(*event, "server_acked", false) || text_field(*event, "status") == "banked";
}

Record ProfileStore::checkpoint_summary(const std::string& match_id) const {
  return summary_of_run(find_run(data_, _checkpoint_run_key(match_id)));
}

// Shrinks closed runs to their totals and limits how many such entries remain. Open runs and runs
// whose keys are in replayed are kept whole. The result tells whether the document was changed.
bool ProfileStore::fold_closed_checkpoint_runs(Record& data, const std::unordered_set<std::string>& replayed,
                                               std::int64_t now_ms) {
  auto runs_it = data.find("checkpoint_runs");
  if (runs_it == data.end() || !runs_it->is_object()) return false;
  Record& runs = *runs_it;
  bool changed = false;
  // 1. A closed run keeps its outcome and its totals, not its events and receipts.
  std::vector<std::pair<std::int64_t, std::string>> earlier;  // folded by an earlier load: (when, key)
  for (auto it = runs.begin(); it != runs.end(); ++it) {
    Record& run = it.value();
    if (!run.is_object() || run_outcome(run) == "playing" || replayed.count(it.key())) continue;
    // Only runs folded by an earlier call are gathered for removal. One folded now keeps its own
    // entry through this call, even when the limit is exceeded.
    if (const Record* folded = get_object(run, "folded")) {
      earlier.emplace_back(whole(find_field(*folded, "at")).value_or(0), it.key());
      continue;
    }
    // Taken before the entry is replaced, since the totals come from the events and receipts that
    // are about to be dropped.
    const Record full = summary_of_run(&run);
    const auto count = [](const Record& s, const char* key) {
      const Record* list = get_array(s, key);
      return static_cast<std::int64_t>(list ? list->size() : 0);
    };
    Record folded{{"secured_gold", summary_gold_of(full, "secured_gold")},
                  {"lost_gold", summary_gold_of(full, "lost_gold")},
                  {"secured_items", count(full, "secured_items")},
                  {"lost_items", count(full, "lost_items")},
                  {"at", now_ms}};
    // The right side reads the old entry in full before the assignment replaces it. The outcome
    // stays a field of the run itself, where run_outcome looks for it.
    run = Record{{"match_id", text_field(run, "match_id")},
                 {"owner_id", text_field(run, "owner_id")},
                 {"outcome", run_outcome(run)},
                 {"folded", std::move(folded)}};
    changed = true;
  }
  // 2. Past MAX_FOLDED_RUNS, the oldest summaries of earlier loads join one total.
  const std::size_t folded_now = runs.size();
  if (folded_now <= static_cast<std::size_t>(MAX_FOLDED_RUNS) || earlier.empty()) return changed;
  // Orders by folding time, then by key, so that runs folded in the same call leave in a fixed
  // order.
  std::sort(earlier.begin(), earlier.end());
  // Removes no more than the excess and no more than there are earlier entries: with a limit of
  // 50, 53 runs and 2 earlier ones, 2 go.
  std::size_t drop = std::min(earlier.size(), folded_now - static_cast<std::size_t>(MAX_FOLDED_RUNS));
  // Continues from the stored total, so runs merged by earlier calls stay counted.
  Record total = get_object(data, "checkpoint_runs_folded") ? data["checkpoint_runs_folded"] : Record::object();
  const auto add = [&total](const char* key, std::int64_t n) {
    // A damaged or negative value on either side counts as 0, so the total cannot shrink.
    total[key] = add_whole(std::max<std::int64_t>(0, whole(find_field(total, key)).value_or(0)), std::max<std::int64_t>(0, n));
  };
  for (std::size_t i = 0; i < drop; ++i) {
    auto it = runs.find(earlier[i].second);
    if (it == runs.end()) continue;
    const Record* folded = get_object(*it, "folded");
    // Counts the run even if its folded part gives no totals, so "runs" stays the number of
    // entries removed.
    add("runs", 1);
    for (const char* key : {"secured_gold", "lost_gold", "secured_items", "lost_items"})
      add(key, folded ? whole(find_field(*folded, key)).value_or(0) : 0);
    runs.erase(it);
  }
  // Written after the loop has finished, so the removed runs and the total that replaces them are
  // both in the document when it returns.
  data["checkpoint_runs_folded"] = std::move(total);
  return true;
}

}  // namespace vg
