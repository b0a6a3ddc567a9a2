/*
 * Keeps one shared entry for each distinct set of settings in a process-wide map guarded by a
 * mutex, with a count of the holds on it. Only a hold made from settings searches for its set; a
 * copied hold takes over the pointer and raises the count. Reading through a hold needs no lock,
 * because the key is const and stays in place until the last hold goes.
 */
#include "effect/number_track_settings.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Effect {

namespace {

// Borrows the vector's storage, so the view is good only while the vector is unchanged. As bytes,
// 0.0 and -0.0 differ.
std::string_view bytesOf(const std::vector<double>& numbers) {
  return {reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(double)};
}

// Has to agree with operator==: sets that compare equal must hash equal. Pointers count by
// address, so the same zero text at two addresses makes two sets.
struct SettingsHash {
  std::size_t operator()(const NumberTrackSettings& settings) const noexcept {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) {
      seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<int>{}(settings.defaultValue));
    mix(std::hash<int>{}(settings.minimum));
    mix(std::hash<int>{}(settings.maximum));
    mix(std::hash<int>{}(settings.scale));
    mix(std::hash<MovementListHook>{}(settings.movementListHook));
    mix(std::hash<const void*>{}(settings.zeroText));
    mix(std::hash<const void*>{}(settings.movement));
    mix(std::hash<std::string_view>{}(bytesOf(settings.timeControl)));
    mix(std::hash<std::string_view>{}(bytesOf(settings.params)));
    return seed;
  }
};

// Each distinct set with the count of holds on it. The map's nodes never move, so a hold
// keeps a pointer to its entry.
struct Table {
  std::mutex mutex;
  std::unordered_map<NumberTrackSettings, std::size_t, SettingsHash> counts;
};

// Made on first use: a hold made while statics are built comes after the table, so the
// table is destroyed after every static hold.
Table& table() {
  static Table instance;
  return instance;
}

}  // namespace

bool NumberTrackSettings::operator==(const NumberTrackSettings& other) const {
  return defaultValue == other.defaultValue && minimum == other.minimum &&
         maximum == other.maximum && scale == other.scale &&
         movementListHook == other.movementListHook && zeroText == other.zeroText &&
         movement == other.movement && bytesOf(timeControl) == bytesOf(other.timeControl) &&
         bytesOf(params) == bytesOf(other.params);
}

SharedNumberTrackSettings::SharedNumberTrackSettings(const NumberTrackSettings& settings) {
  Table& shared = table();
  const std::lock_guard lock(shared.mutex);
  // Copies the settings only when no equal set is present. The new count of 0 is raised under the
  // same lock, so no other thread meets an entry without a hold.
  entry_ = &*shared.counts.try_emplace(settings, 0).first;
  ++entry_->second;
}

SharedNumberTrackSettings::SharedNumberTrackSettings(
    const SharedNumberTrackSettings& other) noexcept
    : entry_(other.entry_) {
  // The other hold keeps the count at 1 or more, so the entry cannot vanish before the lock is
  // taken.
  Table& shared = table();
  const std::lock_guard lock(shared.mutex);
  ++entry_->second;
}

SharedNumberTrackSettings& SharedNumberTrackSettings::operator=(
    const SharedNumberTrackSettings& other) noexcept {
  if (entry_ == other.entry_) return *this;
  // Takes the new hold first; after the swap, `held` lets go of the old set as it leaves scope.
  // The two locks follow one another and never nest.
  SharedNumberTrackSettings held(other);
  std::swap(entry_, held.entry_);
  return *this;
}

SharedNumberTrackSettings::~SharedNumberTrackSettings() {
  Table& shared = table();
  const std::lock_guard lock(shared.mutex);
  // Erasing needs an iterator, and the search finds the entry even with a NaN in it because the
  // lists compare as bytes.
  if (--entry_->second == 0) shared.counts.erase(shared.counts.find(entry_->first));
}

std::size_t SharedNumberTrackSettings::distinctCount() {
  Table& shared = table();
  const std::lock_guard lock(shared.mutex);
  return shared.counts.size();
}

}  // namespace Effect
