// Boss receipts and the post-boss gold outbox of ProfileStore: the receipt
// ledger per economy owner, the guard that awaits a service receipt, the solo
// boss reward banked with its checkpoint and chapter clear in one save, and
// the durable outbox of post-boss gold intents with their acknowledgement.
#include <algorithm>
#include <cmath>
#include <set>

#include "loot/boss_loot_journal.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/log.h"

namespace vg {
namespace {

// Counted in bytes, as std::string::size does.
constexpr std::size_t MAX_OUTBOX_ID = 128;
constexpr std::int64_t MAX_INTENT_GOLD = 1'000'000;

// Makes owner ids comparable whatever their case or surrounding blanks: " AbC\n" becomes "abc".
// The unsigned char parameter matters, because std::tolower is undefined for negative char values.
std::string lower_trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return text;
}

std::string text_of(const Record& record, const char* key) { return string_or(record, key, ""); }

// The owner must come in trimmed and lowered already, as only the receipt's side is normalised
// here. An empty match_id accepts the receipt of any match.
bool receipt_matches(const Record& receipt, const std::string& owner, const std::string& id,
                     const std::string& match_id) {
  if (!receipt.is_object()) return false;
  if (lower_trimmed(text_of(receipt, "profile_device_id")) != owner || text_of(receipt, "id") != id) return false;
  return match_id.empty() || text_of(receipt, "match_id") == match_id;
}

bool inventory_has(const Record& data, const std::string& id) {
  const Record* inv = get_array(data, "inventory");
  if (!inv) return false;
  return std::any_of(inv->begin(), inv->end(),
                     [&](const Record& item) { return item.is_object() && text_of(item, "id") == id; });
}

// Reads a counter for arithmetic: a missing or unusable value counts as 0 and a negative one is
// raised to 0.
std::int64_t whole_field(const Record& data, const char* key) {
  return std::clamp<std::int64_t>(ProfileStore::whole(find_field(data, key)).value_or(0), 0, ProfileStore::MAX_WHOLE);
}

// A whole number of a record in [lo, hi]: an integer, or a real without a fraction.
std::optional<std::int64_t> whole_in(const Record& record, const char* key, std::int64_t lo, std::int64_t hi) {
  return get_int(record, key, lo, hi);
}

}  // namespace

// ---------------------------------------------------------------- ledger

Record ProfileStore::_boss_receipts_for_owner(const Record& data, const std::string& owner) const {
  // Returns a copy, so callers may extend it freely; an owner without a list gets an empty array.
  const Record* ledger = get_object(data, "boss_reward_receipts_by_profile");
  const Record* list = ledger ? get_array(*ledger, owner) : nullptr;
  return list ? *list : Record::array();
}

// Merges receipts into the owner's list inside the given document, which may be a transaction's
// copy rather than data_. Entries without an id or of another owner are skipped, and an id already
// filed keeps its first receipt.
void ProfileStore::_remember_boss_receipts(Record& data, const Record& receipts, const std::string& owner) const {
  Record list = _boss_receipts_for_owner(data, owner);
  if (receipts.is_array()) {
    for (const Record& receipt : receipts) {
      if (!receipt.is_object()) continue;
      const std::string id = text_of(receipt, "id");
      if (id.empty() || lower_trimmed(text_of(receipt, "profile_device_id")) != owner) continue;
      const bool filed = std::any_of(list.begin(), list.end(),
                                     [&](const Record& r) { return receipt_matches(r, owner, id, ""); });
      if (!filed) list.push_back(receipt);
    }
  }
  // New receipts are appended, so the front holds the oldest: a list three over the limit loses
  // its first three.
  if (list.size() > MAX_BOSS_RECEIPTS)
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - MAX_BOSS_RECEIPTS));
  if (!data["boss_reward_receipts_by_profile"].is_object()) data["boss_reward_receipts_by_profile"] = Record::object();
  data["boss_reward_receipts_by_profile"][owner] = list;
  // The flat list mirrors the current owner's ledger alone; filing for another owner must leave it
  // as it is.
  if (owner == economy_owner()) data["boss_reward_receipts"] = list;
}

// An empty owner_id means the current owner, and an empty match_id finds the receipt under any
// match. The reward methods use that second form to tell a repeat from an id reused for another
// match.
bool ProfileStore::has_boss_reward_receipt(const std::string& receipt_id, const std::string& match_id,
                                           const std::string& owner_id) const {
  const std::string owner = owner_id.empty() ? economy_owner() : lower_trimmed(owner_id);
  if (receipt_id.empty() || owner.empty()) return false;
  for (const Record& r : _boss_receipts_for_owner(data_, owner))
    if (receipt_matches(r, owner, receipt_id, match_id)) return true;
  // The flat list is searched as well, since it can hold receipts that the ledger by owner does
  // not. receipt_matches still compares the owner there.
  if (const Record* current = get_array(data_, "boss_reward_receipts"))
    for (const Record& r : *current)
      if (receipt_matches(r, owner, receipt_id, match_id)) return true;
  return false;
}

// Gives a copy of the first receipt with this id, whatever its match, or an empty object when the
// current owner has none.
Record ProfileStore::boss_receipt(const std::string& receipt_id) const {
  const std::string owner = economy_owner();
  if (receipt_id.empty()) return Record::object();
  for (const Record& r : _boss_receipts_for_owner(data_, owner))
    if (receipt_matches(r, owner, receipt_id, "")) return r;
  if (const Record* current = get_array(data_, "boss_reward_receipts"))
    for (const Record& r : *current)
      if (receipt_matches(r, owner, receipt_id, "")) return r;
  return Record::object();
}

// ---------------------------------------------------------------- guard

bool ProfileStore::require_boss_receipt(const std::string& owner_id, const std::string& receipt_id,
                                        const std::string& match_id) {
  // The guard has one place. Asking again for the same owner, id and match succeeds, while another
  // receipt is refused until the guard is cleared or the identity generation changes.
  const std::string owner = lower_trimmed(owner_id);
  if (owner != economy_owner() || receipt_id.empty() || match_id.empty()) return false;
  const Record next{{"owner", owner},
                    {"id", receipt_id},
                    {"match_id", match_id},
                    {"generation", economy_identity_generation_}};
  // Read through boss_receipt_guard() and not from the field, so that a guard of an earlier
  // generation counts as empty and can be replaced.
  const Record armed = boss_receipt_guard();
  if (!armed.empty() && armed != next) return false;
  boss_receipt_guard_ = next;
  return true;
}

Record ProfileStore::boss_receipt_guard() const {
  // A rise of the identity generation disarms the guard.
  if (boss_receipt_guard_.empty() || int_or(boss_receipt_guard_, "generation", -1) != economy_identity_generation_)
    return Record::object();
  return boss_receipt_guard_;
}

void ProfileStore::_clear_boss_receipt_guard() { boss_receipt_guard_ = Record::object(); }

// ---------------------------------------------------------------- solo reward

namespace {

// The checks of a local reward that need no profile: owner, ids, persistence, gold, items.
bool local_receipt_is_sound(const Record& receipt, const std::string& owner) {
  // An empty item list passes, but a missing one does not, and a gold of 0 is accepted. One bad
  // item refuses the whole receipt, so nothing is paid in part.
  if (!receipt.is_object()) return false;
  const std::string id = text_of(receipt, "id");
  const std::string match = text_of(receipt, "match_id");
  if (id.empty() || match.empty() || !receipt_matches(receipt, owner, id, match)) return false;
  if (text_of(receipt, "persistence") != "local") return false;
  const Record* items = get_array(receipt, "items");
  if (!items) return false;
  const auto gold = get_int(receipt, "gold", 0, ProfileStore::MAX_WHOLE);
  if (!gold) return false;
  std::set<std::string> ids;
  for (const Record& item : *items) {
    if (!item.is_object() || !VornItemFactory::validate_item(item)) return false;
    // insert reports false for an id seen before, so a receipt naming the same item id twice is
    // refused.
    if (!ids.insert(text_of(item, "id")).second) return false;
  }
  return true;
}

// Items whose id is already in the bag are skipped, but the gold is added on every call. Callers
// must therefore rule out a repeat by the receipt ledger before they get here.
void pay_local_reward(Record& d, const Record& receipt) {
  const std::int64_t gold = get_int(receipt, "gold", 0, ProfileStore::MAX_WHOLE).value_or(0);
  if (!d["inventory"].is_array()) d["inventory"] = Record::array();
  if (const Record* items = get_array(receipt, "items"))
    for (const Record& item : *items)
      if (!inventory_has(d, text_of(item, "id"))) d["inventory"].push_back(item);
  // Both counters grow by the same gold and stop at MAX_WHOLE instead of wrapping.
  d["gold"] = std::clamp<std::int64_t>(ProfileStore::add_whole(whole_field(d, "gold"), gold), 0, ProfileStore::MAX_WHOLE);
  d["gold_earned_total"] = std::clamp<std::int64_t>(ProfileStore::add_whole(whole_field(d, "gold_earned_total"), gold), 0,
                                                    ProfileStore::MAX_WHOLE);
}

}  // namespace

// Pays a solo reward once. The ledger decides whether it is a repeat, and the payment and its
// ledger entry are made in the same transaction, because an entry kept apart from its payment
// could lead to a second payment or to none.
bool ProfileStore::apply_local_boss_reward(const Record& receipt) {
  const std::string owner = economy_owner();
  if (!receipt.is_object()) return false;
  const std::string id = text_of(receipt, "id");
  const std::string match = text_of(receipt, "match_id");
  if (id.empty() || match.empty() || !receipt_matches(receipt, owner, id, match)) return false;
  if (text_of(receipt, "persistence") != "local") return false;
  // 2. A repeat succeeds without paying again; the id under another match is refused.
  if (has_boss_reward_receipt(id, "", owner)) return has_boss_reward_receipt(id, match, owner);
  // Comes after the repeat check on purpose of order: a receipt already paid is answered from the
  // ledger even if its items would no longer pass validation.
  if (!local_receipt_is_sound(receipt, owner)) return false;
  return transact([&](Record& d) {
    pay_local_reward(d, receipt);
    _remember_boss_receipts(d, Record::array({receipt}), owner);
    return true;
  });
}

// Does what apply_local_boss_reward does and, in the same transaction, banks what the run still
// has staged. An empty checkpoint_match_id skips the banking and pays the reward alone.
bool ProfileStore::settle_local_boss_reward(const std::string& checkpoint_match_id, const Record& receipt,
                                            std::int64_t chapter_index) {
  const std::string owner = economy_owner();
  if (!receipt.is_object() || chapter_index < 0 || chapter_index > LAST_CHAPTER) return false;
  const std::string id = text_of(receipt, "id");
  const std::string match = text_of(receipt, "match_id");
  if (id.empty() || match.empty() || !receipt_matches(receipt, owner, id, match)) return false;
  if (text_of(receipt, "persistence") != "local") return false;
  // Settled before (a retry, or a restart after the save): nothing is paid twice.
  if (has_boss_reward_receipt(id, "", owner)) return has_boss_reward_receipt(id, match, owner);
  if (!local_receipt_is_sound(receipt, owner)) return false;
  // The run's boss checkpoint, exactly as its journal op would bank it.
  Record checkpoint = Record::object();
  if (!checkpoint_match_id.empty()) {
    const auto op = journal_ops_.find("checkpoint_commit_local");
    // The record has the shape that checkpoint_commit_local builds for a boss, including the
    // receipt id: match "m1" and owner "abc" give "m1:abc:boss". A later boss commit of that run
    // then finds this receipt and banks nothing again.
    checkpoint = Record{{"op", "checkpoint_commit_local"},
                        {"run_key", _checkpoint_run_key(checkpoint_match_id)},
                        {"receipt_id", checkpoint_match_id + ":" + owner + ":boss"},
                        {"match_id", checkpoint_match_id},
                        {"owner_id", owner},
                        {"checkpoint", "boss"},
                        {"index", 0},
                        {"seconds", 0.0}};
    // The check runs on the current document before the transaction because apply returns nothing
    // and so cannot report a refusal. A refused checkpoint is left out, and the reward is still
    // paid.
    if (op == journal_ops_.end() || !op->second.apply || (op->second.check && !op->second.check(data_, checkpoint)))
      checkpoint = Record::object();  // no open entry for the run: nothing staged to bank
  }
  return transact([&](Record& d) {
    // The checkpoint goes first, so its items are in the bag when the reward is paid. An item that
    // is both staged and listed in the reward enters once, as pay_local_reward skips ids it finds
    // there.
    if (!checkpoint.empty()) journal_ops_.at("checkpoint_commit_local").apply(d, checkpoint);
    pay_local_reward(d, receipt);
    _remember_boss_receipts(d, Record::array({receipt}), owner);
    return true;
  });
}

// ---------------------------------------------------------------- browser journal

void BossLootJournalDeleter::operator()(BossLootJournal* journal) const { delete journal; }

// Takes over the journal; null leaves the outbox to the profile file. Nothing is read here: the
// next _ensure_boss_loot_journal does that.
void ProfileStore::set_boss_loot_journal(std::unique_ptr<BossLootJournal> journal) {
  boss_loot_journal_.reset(journal.release());
}

// Brings the two outboxes in data_ in line with the journal; the outbox methods go on only when it
// answers true. A synchronous journal is read once until read_done is reset, an asynchronous one
// on each call. As it overwrites both outboxes, it must not run between a change to them and the
// journal write of that change.
bool ProfileStore::_ensure_boss_loot_journal() {
  BossLootJournal* journal = boss_loot_journal_.get();
  // 2. Without a journal the outbox lives in the profile file alone.
  if (!journal) return true;
  // 3.
  if (journal->read_done && !journal->is_async()) return true;
  // 4.
  journal->retry_failed();
  // 5.
  Record snapshot = journal->read_snapshot();
  // An unreadable journal leaves data_ untouched, and callers refuse their work instead of acting
  // on an outbox that may be out of date.
  if (!bool_or(snapshot, "ok", false)) return false;
  // 6. No record yet: the profile's outboxes become the first one.
  if (!bool_or(snapshot, "found", false)) {
    // Accepting the empty snapshot first makes the write expect an empty storage instead of a text
    // remembered from before.
    journal->accept_snapshot(snapshot);
    const Record* outbox = get_object(data_, "postboss_gold_outbox");
    const Record* finished = get_object(data_, "postboss_loot_finished_outbox");
    if (!journal->write_snapshot(outbox ? *outbox : Record::object(), finished ? *finished : Record::object()))
      return false;
    // Read again to get the exact stored text, which becomes the expected content of the next
    // write.
    snapshot = journal->read_snapshot();
    if (!bool_or(snapshot, "ok", false) || !bool_or(snapshot, "found", false)) return false;
  }
  // 7. The journal is the authority over the outbox (saved with the next save).
  data_["postboss_gold_outbox"] = snapshot["outbox"];
  data_["postboss_loot_finished_outbox"] = snapshot["finished"];
  // 8.
  journal->accept_snapshot(snapshot);
  // Set after the last step that can fail, so a failed attempt is repeated on the next call.
  journal->read_done = true;
  return true;
}

// Saves the profile first and the journal second. If the journal write fails, the profile has been
// saved by then; _change_boss_loot_outbox restores data_ in memory and reads the journal again.
bool ProfileStore::_save_boss_loot_outbox() {
  if (!save()) return false;
  BossLootJournal* journal = boss_loot_journal_.get();
  if (!journal) return true;
  const Record* outbox = get_object(data_, "postboss_gold_outbox");
  const Record* finished = get_object(data_, "postboss_loot_finished_outbox");
  if (!journal->write_snapshot(outbox ? *outbox : Record::object(), finished ? *finished : Record::object()))
    return false;
  // Forces a fresh read, which accepts the text just written. Without it a synchronous journal
  // would go on expecting the text from before this write.
  journal->read_done = false;
  return _ensure_boss_loot_journal();
}

// The result is not needed: if the read fails, read_done stays false and the next call tries
// again.
void ProfileStore::_reload_boss_loot_journal_after_conflict() {
  if (!boss_loot_journal_) return;
  boss_loot_journal_->read_done = false;
  _ensure_boss_loot_journal();
}

// Every outbox change goes through here: it edits data_ in place, makes it durable, and puts the
// full copy back if either store refuses. The change must not touch the journal itself.
bool ProfileStore::_change_boss_loot_outbox(const std::function<void(Record&)>& change) {
  Record before = data_;
  change(data_);
  if (_save_boss_loot_outbox()) return true;
  data_ = std::move(before);
  _reload_boss_loot_journal_after_conflict();
  return false;
}

// Without a journal there is nothing to wait for. The ensure call comes first because it can retry
// a failed write, which may alter the status asked for afterwards.
bool ProfileStore::boss_loot_journal_pending() {
  if (!boss_loot_journal_) return false;
  _ensure_boss_loot_journal();
  return boss_loot_journal_->is_pending();
}

// ---------------------------------------------------------------- outbox

bool ProfileStore::queue_boss_loot_gold(const Record& receipt, const std::string& event_id, std::int64_t amount,
                                        std::int64_t collected_at) {
  // Builds the intent alone; owner, ids, amount and time are judged by enqueue_postboss_gold.
  if (!receipt.is_object()) return false;
  return enqueue_postboss_gold(Record{{"profile_device_id", text_of(receipt, "profile_device_id")},
                                      {"match_id", text_of(receipt, "match_id")},
                                      {"event_id", event_id},
                                      {"amount", amount},
                                      {"collected_at", collected_at}});
}

// Queues one gold intent durably and is safe to repeat: the same intent answers true without a
// second entry, while the same match and event with another amount or time answers false. Such a
// pair identifies one payment, so its values may not change afterwards.
bool ProfileStore::enqueue_postboss_gold(const Record& intent) {
  // 1.
  if (!intent.is_object() || !_ensure_boss_loot_journal()) return false;
  // 2-5.
  const std::string owner = lower_trimmed(text_of(intent, "profile_device_id"));
  const std::string match = text_of(intent, "match_id");
  const std::string event = text_of(intent, "event_id");
  if (owner.empty() || owner != economy_owner() || match.empty() || event.empty()) return false;
  if (match.size() > MAX_OUTBOX_ID || event.size() > MAX_OUTBOX_ID) return false;
  const auto amount = whole_in(intent, "amount", 1, MAX_INTENT_GOLD);
  const auto at = whole_in(intent, "collected_at", 1, MAX_WHOLE);
  if (!amount || !at) return false;
  // 6.
  const Record clean{{"profile_device_id", owner},
                     {"match_id", match},
                     {"event_id", event},
                     {"amount", *amount},
                     {"collected_at", *at}};
  // 7. Already committed by the page: answered at once, nothing queued.
  if (boss_loot_journal_) {
    // Asked before the pending list, since a committed event may have left the outbox and would
    // otherwise be queued a second time.
    const int committed = boss_loot_journal_->committed_event(clean);
    if (committed != 0) return committed > 0;
  }
  // 8. A repeat answers at once.
  for (const Record& pending : pending_postboss_gold())
    if (text_of(pending, "match_id") == match && text_of(pending, "event_id") == event) return pending == clean;
  // 9.
  return _change_boss_loot_outbox([&](Record& d) {
    // A value of the wrong type, null from a missing key included, is replaced by an empty
    // container before use.
    if (!d["postboss_gold_outbox"].is_object()) d["postboss_gold_outbox"] = Record::object();
    Record& list = d["postboss_gold_outbox"][owner];
    if (!list.is_array()) list = Record::array();
    list.push_back(clean);
  });
}

// Returns a copy of the current owner's intents. Another owner gives an empty array, and so does a
// journal that cannot be read, so an empty answer alone does not prove that nothing is waiting.
Record ProfileStore::pending_postboss_gold(const std::string& owner_in) {
  if (!_ensure_boss_loot_journal()) return Record::array();
  const std::string owner = economy_owner();
  if (!owner_in.empty() && lower_trimmed(owner_in) != owner) return Record::array();
  const Record* outbox = get_object(data_, "postboss_gold_outbox");
  const Record* list = outbox ? get_array(*outbox, owner) : nullptr;
  return list ? *list : Record::array();
}

// Groups the waiting intents by match in the order in which each match first appears, then adds
// the finished marks. A match with a mark but no intents still gets a batch with empty events, so
// its end can be passed on.
Record ProfileStore::pending_boss_loot_batches() {
  Record batches = Record::array();
  if (!_ensure_boss_loot_journal()) return batches;
  // The pointer leads into the batches array, and a push_back may move its elements. It is
  // therefore looked up afresh for each intent and not kept across one.
  auto batch_of = [&batches](const std::string& match) -> Record* {
    for (Record& b : batches)
      if (text_of(b, "match_id") == match) return &b;
    return nullptr;
  };
  for (const Record& intent : pending_postboss_gold()) {
    if (!intent.is_object()) continue;
    const std::string match = text_of(intent, "match_id");
    Record* batch = batch_of(match);
    if (!batch) {
      batches.push_back(Record{{"match_id", match}, {"events", Record::array()}, {"finished", false}});
      batch = &batches.back();
    }
    (*batch)["events"].push_back(intent);
  }
  const Record* finished = get_object(data_, "postboss_loot_finished_outbox");
  const Record* mine = finished ? get_object(*finished, economy_owner()) : nullptr;
  if (mine)
    for (const auto& [match, flag] : mine->items()) {
      if (!flag.is_boolean() || !flag.get<bool>()) continue;
      if (Record* batch = batch_of(match))
        (*batch)["finished"] = true;
      else
        batches.push_back(Record{{"match_id", match}, {"events", Record::array()}, {"finished", true}});
    }
  return batches;
}

// A match already marked answers true without a save.
bool ProfileStore::mark_boss_loot_finished(const std::string& match_id) {
  if (!_ensure_boss_loot_journal() || match_id.empty() || match_id.size() > MAX_OUTBOX_ID) return false;
  const std::string owner = economy_owner();
  const Record* finished = get_object(data_, "postboss_loot_finished_outbox");
  const Record* mine = finished ? get_object(*finished, owner) : nullptr;
  if (mine && bool_or(*mine, match_id, false)) return true;
  return _change_boss_loot_outbox([&](Record& d) {
    if (!d["postboss_loot_finished_outbox"].is_object()) d["postboss_loot_finished_outbox"] = Record::object();
    Record& map = d["postboss_loot_finished_outbox"][owner];
    if (!map.is_object()) map = Record::object();
    map[match_id] = true;
  });
}

// Removes the accepted events of one match and, when finished is true, its finished mark. With
// m1/e1, m1/e2 and m2/e1 waiting, accepting "e1" for m1 leaves m1/e2 and m2/e1. Accepted entries
// that are not text are ignored, and when nothing changes it answers true without saving.
bool ProfileStore::acknowledge_boss_loot_sync(const std::string& match_id, const Record& accepted, bool finished) {
  if (!_ensure_boss_loot_journal() || match_id.empty()) return false;
  const std::string owner = economy_owner();
  std::set<std::string> ids;
  if (accepted.is_array())
    for (const Record& id : accepted)
      if (id.is_string()) ids.insert(id.get<std::string>());
  // The edits are made on a copy, so data_ stays as it was until _change_boss_loot_outbox takes
  // the result over.
  Record next = data_;
  bool changed = false;
  // contains comes before the [] lookup because [] on a missing owner would insert a null entry.
  if (next["postboss_gold_outbox"].is_object() && next["postboss_gold_outbox"].contains(owner)) {
    Record& list = next["postboss_gold_outbox"][owner];
    Record kept = Record::array();
    if (list.is_array())
      for (const Record& intent : list) {
        if (text_of(intent, "match_id") == match_id && ids.count(text_of(intent, "event_id"))) {
          changed = true;
          continue;
        }
        kept.push_back(intent);
      }
    // An owner without intents loses the key instead of keeping an empty list. This counts as a
    // change even if no event was acknowledged, for instance when the stored list was empty
    // already.
    if (kept.empty()) {
      next["postboss_gold_outbox"].erase(owner);
      changed = true;
    } else {
      list = std::move(kept);
    }
  }
  if (finished && next["postboss_loot_finished_outbox"].is_object() &&
      next["postboss_loot_finished_outbox"][owner].is_object() &&
      next["postboss_loot_finished_outbox"][owner].contains(match_id)) {
    next["postboss_loot_finished_outbox"][owner].erase(match_id);
    // The last mark of an owner takes the owner's key with it.
    if (next["postboss_loot_finished_outbox"][owner].empty()) next["postboss_loot_finished_outbox"].erase(owner);
    changed = true;
  }
  // The [] lookups above may have added a null under the owner. It has to go before saving, since
  // the journal refuses a finished entry that is not an object.
  if (next["postboss_loot_finished_outbox"].is_object() && next["postboss_loot_finished_outbox"].contains(owner) &&
      !next["postboss_loot_finished_outbox"][owner].is_object())
    next["postboss_loot_finished_outbox"].erase(owner);
  if (!changed) return true;
  // Replaces the whole document with the edited copy. That is right only because data_ has not
  // changed since the copy was taken.
  return _change_boss_loot_outbox([&](Record& d) { d = std::move(next); });
}

bool ProfileStore::drop_rejected_postboss_gold(const std::string& match_id, const std::string& event_id) {
  bool listed = false;
  for (const Record& intent : pending_postboss_gold())
    if (text_of(intent, "match_id") == match_id && text_of(intent, "event_id") == event_id) listed = true;
  if (!listed) return true;
  // Removed in the same way as an accepted event; finished is false so the match keeps its
  // finished mark.
  if (!acknowledge_boss_loot_sync(match_id, Record::array({event_id}), false)) return false;
  log_warning("Post-boss gold " + event_id + " of match " + match_id + " was refused by the service; removed from the outbox.");
  return true;
}

}  // namespace vg
