#pragma once
// A keyed cache of values that are expensive to make (decoded pictures, blocks of decoded
// sound, rendered frames of an export), with its own "PreLoadCache" thread that makes them
// ahead of time.
//
// A caller either asks for a value to be made in the background (request) or asks for it and
// waits (get). Every call that may start a load carries the loader: a callable that makes the
// value for that key and hands it back with store(). Values are kept in order of last use;
// when the sum of their weights exceeds the limit, the least recently used are dropped.
// Values are shared and never changed once stored; a dropped value stays valid for whoever
// holds it.
//
// A value may be stored as one-pass: made for a reader that reads it once and goes on (an
// export reading a movie frame by frame). One-pass values neither count towards the limit nor
// push other values out; they are bounded apart, by a byte limit of their own, always keeping
// the newest few so that a value made ahead of its read is still there when it is read. Their
// order is the order they were made in: a read does not make a one-pass value newer, or the
// late read of one value would push out the value made ahead for the next read.
// Without that bound a one-pass reading would fill the cache with values it never reads again,
// and push out the ones another reader (the preview) reads again and again.
//
// A key is absent, pending (a load or a render of it is under way; at most one per key) or
// cached. Values made elsewhere (a scene frame rendered by the render worker) are announced
// with reserve() and delivered with store(), or given up with abandon(), which wakes their
// waiters empty-handed: a reservation never outlives its maker, and a plain get never
// leaves one behind.
//
// One mutex guards the maps, the list and the totals. It is never held while a loader runs,
// while a load is posted (a full queue makes only the poster wait) or while a caller waits.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "system/hand_over.h"
#include "system/log.h"
#include "system/worker_thread.h"

namespace System {

template <class Key, class Value, class Hash = std::hash<Key>>
class PreLoadCache {
 public:
  using ValuePtr = std::shared_ptr<Value>;
  using Loader = std::function<void()>;

  PreLoadCache() = default;
  PreLoadCache(const PreLoadCache&) = delete;
  PreLoadCache& operator=(const PreLoadCache&) = delete;
  ~PreLoadCache() { stop(); }

  // Bounds the loader thread's queue (posting then waits for room). Before the first post.
  void setQueueLimit(int32_t count) { worker_.queueBound().setMax(count); }

  // The cached value (moved to the front of the list), or the value of the load under way,
  // or (absent, with a loader) the value of a load started now; empty when the load made
  // nothing, without a loader for an absent key, and after stop.
  ValuePtr get(const Key& key, Loader loader) {
    std::shared_ptr<LoadTask> task;
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      if (auto cached = findLocked(key, true)) return cached;
      if (stopped_) return {};
      auto found = pending_.find(key);
      if (found != pending_.end()) {
        // A value this thread itself is making (a scene that shows itself): waiting for it
        // would never end.
        if (found->second->maker == std::this_thread::get_id()) return {};
        task = found->second;
      } else {
        if (!loader) return {};
        task = std::make_shared<LoadTask>();
        pending_.emplace(key, task);
        post = true;
      }
    }
    if (post) postLoad(key, std::move(loader));
    return task->wait();
  }

  // Starts a background load unless the key is cached or pending. Never waits for the load.
  void request(const Key& key, Loader loader) {
    if (!loader) return;
    {
      std::lock_guard lock(mutex_);
      if (stopped_ || index_.count(key) || pending_.count(key)) return;
      pending_.emplace(key, std::make_shared<LoadTask>());
    }
    postLoad(key, std::move(loader));
  }

  // For values made elsewhere. The cached value (moved to the front); or the value of a
  // make already under way (waiting for it); or, when the key is absent, empty with
  // `reserved` set: the key is now pending, and the caller must end it with store() or
  // abandon().
  ValuePtr reserve(const Key& key, bool& reserved) {
    reserved = false;
    std::shared_ptr<LoadTask> task;
    {
      std::lock_guard lock(mutex_);
      if (auto cached = findLocked(key, true)) return cached;
      if (stopped_) return {};
      auto found = pending_.find(key);
      if (found == pending_.end()) {
        auto made = std::make_shared<LoadTask>();
        made->maker = std::this_thread::get_id();
        pending_.emplace(key, std::move(made));
        reserved = true;
        return {};
      }
      // This thread reserved the key already (a scene that shows itself): it makes the value
      // again, which completes the key; waiting for itself would never end.
      if (found->second->maker == std::this_thread::get_id()) {
        reserved = true;
        return {};
      }
      task = found->second;
    }
    return task->wait();
  }

  // Ends a reservation that produced nothing: its waiters wake with empty.
  void abandon(const Key& key) {
    std::shared_ptr<LoadTask> task;
    {
      std::lock_guard lock(mutex_);
      auto found = pending_.find(key);
      if (found == pending_.end()) return;
      task = std::move(found->second);
      pending_.erase(found);
    }
    task->finish({});
  }

  // Caches a made value (an empty one is ignored) and hands it to the key's waiters; a
  // one-pass value is kept under the one-pass bound instead of the limit.
  void store(const Key& key, ValuePtr value, uint64_t weight, bool onePass = false) {
    if (!value) return;
    std::shared_ptr<LoadTask> task;
    std::list<Entry> dropped;  // released after the lock
    {
      std::lock_guard lock(mutex_);
      if (auto found = index_.find(key); found != index_.end()) dropLocked(found, dropped);
      entries_.push_front(Entry{weight, value, key, onePass});
      index_[key] = entries_.begin();
      (onePass ? onePassTotal_ : total_) += weight;
      onePassCount_ += onePass ? 1 : 0;
      shrinkLocked(dropped);
      if (auto found = pending_.find(key); found != pending_.end()) {
        task = std::move(found->second);
        pending_.erase(found);
      }
    }
    if (task) task->finish(std::move(value));
  }

  // The largest total weight kept; drops least recently used entries until it fits.
  void setLimit(uint64_t limit) {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    limit_ = limit;
    shrinkLocked(dropped);
  }

  // The one-pass values' own bound: at most `bytes` of them, but always the `newest` most
  // recently made; the oldest go first.
  void setOnePassLimit(uint64_t bytes, std::size_t newest) {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    onePassLimit_ = bytes;
    onePassNewest_ = newest;
    shrinkLocked(dropped);
  }

  // Drops every cached entry whose key satisfies the predicate. Pending keys stay.
  template <class Predicate>
  void removeIf(Predicate predicate) {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = index_.begin(); it != index_.end();) {
      if (predicate(it->first))
        it = dropLocked(it, dropped);
      else
        ++it;
    }
  }

  // Waits until every load queued so far has run, then drops every entry.
  void clear() {
    worker_.waitAllTasks();
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    index_.clear();
    dropped.swap(entries_);
    total_ = 0;
    onePassTotal_ = 0;
    onePassCount_ = 0;
  }

  // Ends the loader thread (queued loads are dropped, a running one finishes) and wakes every
  // waiter; later gets return at once. Entries stay.
  void stop() {
    worker_.stop();
    std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> woken;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      woken.swap(pending_);
    }
    for (auto& [key, task] : woken) task->finish({});
  }

  // The weight of the values kept under the limit (one-pass values not included).
  uint64_t total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }
  // The weight and number of the one-pass values kept.
  uint64_t onePassTotal() const {
    std::lock_guard lock(mutex_);
    return onePassTotal_;
  }
  std::size_t onePassCount() const {
    std::lock_guard lock(mutex_);
    return onePassCount_;
  }
  bool contains(const Key& key) const {
    std::lock_guard lock(mutex_);
    return index_.count(key) != 0;
  }
  bool isPending(const Key& key) const {
    std::lock_guard lock(mutex_);
    return pending_.count(key) != 0;
  }
  // The cached keys, most recently used first (tests and diagnostics).
  std::list<Key> keys() const {
    std::lock_guard lock(mutex_);
    std::list<Key> keys;
    for (const auto& entry : entries_) keys.push_back(entry.key);
    return keys;
  }

 private:
  // One key's make, shared by every caller that waits for it. Finished once, whether or not a
  // value was made.
  class LoadTask {
   public:
    ValuePtr wait() {
      handOver();
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return finished_; });
      return result_;
    }
    void finish(ValuePtr result) {
      {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        result_ = std::move(result);
      }
      done_.notify_all();
    }

    // The thread that reserved the key (none for loads on the cache's own thread).
    std::thread::id maker;

   private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    ValuePtr result_;
  };

  struct Entry {
    uint64_t weight;
    ValuePtr value;
    Key key;
    bool onePass = false;
  };
  using Index = std::unordered_map<Key, typename std::list<Entry>::iterator, Hash>;

  ValuePtr findLocked(const Key& key, bool touch) {
    auto found = index_.find(key);
    if (found == index_.end()) return {};
    // A one-pass value keeps its place: its reader goes on to the values made after it.
    if (touch && !found->second->onePass)
      entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->value;
  }

  // Moves the entry into `dropped` and takes it out of its total; the index's next place.
  typename Index::iterator dropLocked(typename Index::iterator found, std::list<Entry>& dropped) {
    const Entry& entry = *found->second;
    (entry.onePass ? onePassTotal_ : total_) -= entry.weight;
    onePassCount_ -= entry.onePass ? 1 : 0;
    dropped.splice(dropped.end(), entries_, found->second);
    return index_.erase(found);
  }

  // Drops the least recently used entries of each kind until each fits its bound. The walk
  // from the back passes over the entries of the other kind; there are few one-pass entries,
  // and an entry kept under the limit is passed over only while one-pass ones are dropped.
  void shrinkLocked(std::list<Entry>& dropped) {
    auto over = [&](bool onePass) {
      return onePass ? onePassTotal_ > onePassLimit_ && onePassCount_ > onePassNewest_
                     : total_ > limit_;
    };
    for (const bool onePass : {false, true}) {
      for (auto it = entries_.end(); over(onePass) && it != entries_.begin();) {
        --it;
        if (it->onePass != onePass) continue;
        const auto found = index_.find(it->key);
        it = std::next(it);  // the place after the entry stays valid when it is dropped
        dropLocked(found, dropped);
      }
    }
  }

  // Runs the loader on the cache's thread; whatever it did not store ends its key empty.
  void postLoad(const Key& key, Loader loader) {
    // The records the load makes are those of whoever asked for it: a script's run that
    // names file after file counts them against its bound.
    worker_.addTask(0, [this, key, loader = std::move(loader),
                        caller = System::Log::CausedRecords::Carried()] {
      const System::Log::CausedRecords::Adopted records(caller);
      try {
        loader();
      } catch (const std::exception& error) {
        // The key ends without a value; the next request tries again.
        System::Log::error("System::PreLoadCache::load", "%s", error.what());
      }
      abandon(key);
    });
  }

  mutable std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> pending_;
  std::list<Entry> entries_;  // most recently used first
  Index index_;
  uint64_t limit_ = 0;
  uint64_t total_ = 0;
  // The one-pass entries' bound (none kept beyond the newest by default) and totals.
  uint64_t onePassLimit_ = 0;
  std::size_t onePassNewest_ = 0;
  uint64_t onePassTotal_ = 0;
  std::size_t onePassCount_ = 0;
  bool stopped_ = false;
  // Last: it stops (and joins) before the members its tasks use are destroyed.
  Worker::WorkerThread worker_{"PreLoadCache"};
};

}  // namespace System
