/*
 * Holds one process-wide source pointer in an atomic, so threads can read it during a store;
 * callers must handle null.
 */
#include "effect/media_input_source.h"

#include <atomic>

namespace Effect {

namespace {
std::atomic<const MediaInputSource*> installedSourceMediaInputSource{nullptr};
}  // namespace

void setMediaInputSource(const MediaInputSource* source) { installedSourceMediaInputSource.store(source); }

const MediaInputSource* mediaInputSource() { return installedSourceMediaInputSource.load(); }

}  // namespace Effect
