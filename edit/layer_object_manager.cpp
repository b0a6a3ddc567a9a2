/*
 * Changes slots and objects at once but leaves sorting, purging and the range tables to `update`,
 * through dirty flags on the touched slots. Until then a slot may be unsorted and still list
 * objects that have left it, so code that needs the objects really standing on a layer compares
 * each object's own layer with the slot's index. The last used layer and last frame also date from
 * the last update. Creating an object checks its place first, while moving one leaves that to the
 * caller.
 */
#include "edit/layer_object_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "edit/edit_limits.h"
#include "edit/object.h"
#include "system/exception.h"

namespace Edit {

namespace {

[[noreturn]] void throwLayerOutOfRange(const char* place, int64_t layer) {
  throw System::makeFormattedException(place, "layer index out of range.", "layer=%lld",
                                       static_cast<long long>(layer));
}

// Checks what a new object is given; throws before anything changes.
void checkNewObject(const LayerObjectManager& table, const char* place, int layer, int start,
                    int end) {
  if (!isValidLayer(layer)) throwLayerOutOfRange(place, layer);
  if (!isValidFrame(start) || !isValidFrame(end) || end < start)
    throw System::makeFormattedException(place, "frame out of range.", "start=%d end=%d", start,
                                         end);
  // A layer the table does not have yet reads as the empty slot, so it passes here and is made
  // later by ensureLayer.
  if (table.getLayerObjects(layer).overlaps(start, end, nullptr))
    throw System::makeFormattedException(place, "object overlaps another object.",
                                         "layer=%d start=%d end=%d", layer, start, end);
}

}  // namespace

LayerObjectManager::LayerObjectManager() { layers_.push_back(std::make_unique<LayerObjects>(0)); }

LayerObjectManager::~LayerObjectManager() = default;

void LayerObjectManager::update() {
  int32_t lastLayer = 0;
  int32_t lastFrame = 0;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    LayerObjects& slot = *layers_[i];
    slot.rebuild(static_cast<int32_t>(i));
    if (!slot.objects.empty()) {
      // The rebuilt slot is sorted, and as objects of one layer do not overlap, the last one has
      // the largest end.
      lastFrame = std::max(lastFrame, slot.objects.back()->end);
      lastLayer = static_cast<int32_t>(i);
    }
  }
  // A 0 here may mean an empty table or objects on layer 0 alone; holdsObjects tells the two
  // apart.
  lastUsedLayer_ = lastLayer;
  lastFrame_ = lastFrame;
}

const LayerObjects& LayerObjectManager::getLayerObjects(int layer) const {
  if (layer < 0 || layer >= layerCount()) return LayerObjects::empty();
  return *layers_[static_cast<std::size_t>(layer)];
}

bool LayerObjectManager::holdsObjects() const {
  for (std::size_t i = 0; i < layers_.size(); ++i)
    for (const auto& object : layers_[i]->objects)
      if (object->layer == static_cast<int32_t>(i)) return true;
  return false;
}

// The slot lists are walked directly, so the callback must not add to or erase from them.
// removeObject is fine, as it only sets flags and the object's layer.
void LayerObjectManager::forEachObject(const std::function<void(Object&)>& callback) const {
  for (std::size_t i = 0; i < layers_.size(); ++i)
    for (const auto& object : layers_[i]->objects)
      if (object->layer == static_cast<int32_t>(i)) callback(*object);
}

LayerObjects* LayerObjectManager::editLayerObjects(int layer) {
  if (layer < 0 || layer >= layerCount()) return nullptr;
  return layers_[static_cast<std::size_t>(layer)].get();
}

// The slots are held by unique_ptr, so a reference to one stays valid when the table grows.
LayerObjects& LayerObjectManager::ensureLayer(int layer) {
  if (!isValidLayer(layer)) throwLayerOutOfRange("Edit::LayerObjectManager::ensureLayer", layer);
  while (layerCount() <= layer) layers_.push_back(std::make_unique<LayerObjects>(layerCount()));
  return *layers_[static_cast<std::size_t>(layer)];
}

std::shared_ptr<Layer> LayerObjectManager::insertLayer(int position, std::shared_ptr<Layer> record,
                                                       std::shared_ptr<Layer>* displaced) {
  constexpr const char* place = "Edit::LayerObjectManager::insertLayer";
  // The empty slot after the used layers; every slot when no layer holds an object.
  const int64_t target = holdsObjects() ? int64_t{lastUsedLayer_} + 1 : 0;
  // Both limits are checked before ensureLayer, so a refused insertion leaves the table as it was.
  if (!isValidLayer(position)) throwLayerOutOfRange(place, position);
  if (!isValidLayer(target)) throwLayerOutOfRange(place, target);
  // The layers past the used ones are all empty: at such a position the slot itself takes
  // the record and nothing moves, as deleting a layer there moves nothing either, so that
  // undoing that deletion puts every record back where it was.
  const int source = static_cast<int>(std::max<int64_t>(target, position));
  ensureLayer(source);
  // With layer 4 the last used, position 2 brings slot 5 to 2, and the old 2, 3 and 4 become 3, 4
  // and 5. Position 8 makes source 8 as well, and moveLayer returns at once.
  moveLayer(source, position);
  LayerObjects& slot = *layers_[static_cast<std::size_t>(position)];
  // Has to be read before replaceLayer puts the new record in.
  if (displaced) *displaced = slot.layer;
  return slot.replaceLayer(std::move(record));
}

std::shared_ptr<Layer> LayerObjectManager::deleteLayer(int layer,
                                                       std::shared_ptr<Layer> replacement) {
  if (!isValidLayer(layer)) throwLayerOutOfRange("Edit::LayerObjectManager::deleteLayer", layer);
  LayerObjects& slot = ensureLayer(layer);
  // An object that moved to another layer may still be listed here; it keeps its new layer and
  // only this listing goes.
  for (const auto& object : slot.objects)
    if (object->layer == layer) object->layer = -1;
  slot.objects.clear();
  slot.purgeFlag = false;
  slot.rangeTable.clear();
  slot.rangeFlag = false;
  // The emptied slot goes behind the used layers; a layer past them is already there.
  const int destination = std::max(layer, static_cast<int>(lastUsedLayer_));
  // With layer 5 the last used, deleting layer 2 carries the empty slot to 5, and 3, 4 and 5
  // become 2, 3 and 4.
  moveLayer(layer, destination);
  return layers_[static_cast<std::size_t>(std::min(destination, layerCount() - 1))]->replaceLayer(
      std::move(replacement));
}

bool LayerObjectManager::moveLayer(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= layerCount() || to >= layerCount()) return false;
  const int step = from < to ? 1 : -1;
  // Moving 1 to 3 in A B C D swaps 1 with 2 and then 2 with 3, giving A C D B: the slots in
  // between shift by one and keep their order.
  for (int at = from; at != to; at += step) {
    const int next = at + step;
    auto& here = layers_[static_cast<std::size_t>(at)];
    auto& there = layers_[static_cast<std::size_t>(next)];
    // Only the objects that still lie on a slot follow it; one that is leaving the slot
    // (listed until the next update) keeps the layer it moved to.
    for (const auto& object : here->objects)
      if (object->layer == at) object->layer = next;
    for (const auto& object : there->objects)
      if (object->layer == next) object->layer = at;
    // The index values are swapped before the slots, so each record ends up with the index of its
    // new place.
    std::swap(here->layer->index, there->layer->index);
    std::swap(here, there);
  }
  return true;
}

void LayerObjectManager::clear() {
  for (const auto& slot : layers_) {
    // Objects and records may live on through other shared pointers, so they are marked as off the
    // table before the slots go.
    for (const auto& object : slot->objects) object->layer = -1;
    slot->layer->index = -1;
  }
  layers_.clear();
  layers_.push_back(std::make_unique<LayerObjects>(0));
  // Brings the last used layer and last frame back to 0.
  update();
}

// The 64-bit arguments let a caller pass a computed place that is out of range; the layer is
// narrowed only after its check.
bool LayerObjectManager::canPlaceObject(int64_t layer, int64_t start, int64_t end,
                                        const Object* ignore) const {
  if (!isValidLayer(layer) || !isValidFrame(start) || !isValidFrame(end) || end < start)
    return false;
  return !getLayerObjects(static_cast<int>(layer)).overlaps(start, end, ignore);
}

std::shared_ptr<Object> LayerObjectManager::createObject(std::string_view effectName, int layer,
                                                         int start, int end) {
  checkNewObject(*this, "Edit::LayerObjectManager::createObject", layer, start, end);
  LayerObjects& slot = ensureLayer(layer);
  auto object = std::make_shared<Object>(layer, start, end);
  slot.objects.push_back(object);
  slot.sortFlag = true;
  try {
    object->setEffectByName(effectName, nullptr);
  } catch (...) {
    // The object was listed before its effect was set, so it is erased here at once instead of
    // being flagged for the next update.
    std::erase(slot.objects, object);
    object->layer = -1;
    throw;
  }
  // controlFlag is read only now, after the effect has been set.
  if (object->controlFlag) slot.rangeFlag = true;
  return object;
}

std::shared_ptr<Object> LayerObjectManager::createEmptyObject(int layer, int start, int end) {
  checkNewObject(*this, "Edit::LayerObjectManager::createEmptyObject", layer, start, end);
  LayerObjects& slot = ensureLayer(layer);
  auto object = std::make_shared<Object>(layer, start, end);
  slot.objects.push_back(object);
  slot.sortFlag = true;
  // Set without asking controlFlag: the object has no effects yet, and the caller may add some
  // before the next update.
  slot.rangeFlag = true;
  return object;
}

void LayerObjectManager::moveObjectToLayer(const std::shared_ptr<Object>& object, int layer) {
  if (!isValidLayer(layer))
    throwLayerOutOfRange("Edit::LayerObjectManager::moveObjectToLayer", layer);
  LayerObjects& slot = ensureLayer(layer);
  if (object->layer == layer && slot.contains(object.get())) {
    // Already there: only its frames may have changed.
    markSort(*object);
    return;
  }
  // Finds the old slot through the object's layer, so it must run before that field changes. An
  // object that is off the scene (layer -1) has no slot to mark.
  markPurge(*object);
  object->layer = layer;
  slot.sortFlag = true;
  if (object->controlFlag) slot.rangeFlag = true;
  // A slot lists an object once: one that left this slot in the same scope is still
  // listed and only comes back.
  if (!slot.contains(object.get())) slot.objects.push_back(object);
}

// Scans the whole slot, as it may be unsorted between updates. Another object with the same start
// counts as the next one, and a side without a neighbour stays null.
void LayerObjectManager::findNeighbours(const Object& object, const Object*& previous,
                                        const Object*& next) const {
  previous = nullptr;
  next = nullptr;
  const LayerObjects& slot = getLayerObjects(object.layer);
  for (const auto& other : slot.objects) {
    if (other.get() == &object || other->layer != object.layer) continue;
    if (other->start < object.start) {
      if (!previous || other->start > previous->start) previous = other.get();
    } else if (!next || other->start < next->start) {
      next = other.get();
    }
  }
}

void LayerObjectManager::resizeObject(Object& object, int length, bool atStart) {
  if (!object.boundaries.empty()) return;
  // Both end frames belong to the object, so the distance is one less than the length: length 30
  // from frame 100 ends at 129. A length below 2 gives a single frame.
  const int64_t frames = length >= 2 ? int64_t{length} - 1 : 0;
  const int64_t start = object.start;
  const int64_t end = object.end;
  if (start + frames == end) return;
  // Shortening cannot meet a neighbour, so only growth looks for one. Cutting 100..199 to 30
  // frames at its start gives 170..199.
  if (frames < end - start) {
    if (atStart)
      object.start = clampFrame(end - frames);
    else
      object.end = clampFrame(start + frames);
  } else {
    const Object* previous = nullptr;
    const Object* next = nullptr;
    findNeighbours(object, previous, next);
    if (atStart) {
      const int64_t earliest = previous ? int64_t{previous->end} + 1 : 0;
      // Growing 100..129 to 60 frames asks for start 70; a previous object ending at 90 stops it
      // at 91.
      object.start = clampFrame(std::max(end - frames, earliest));
    } else {
      const int64_t latest = next ? int64_t{next->start} - 1 : kMaxFrame;
      object.end = clampFrame(std::min(start + frames, latest));
    }
  }
  markSort(object);
}

void LayerObjectManager::scaleObjectLength(Object& object, int length) {
  const Object* previous = nullptr;
  const Object* next = nullptr;
  findNeighbours(object, previous, next);
  const int64_t start = object.start;
  const int64_t latest = next ? int64_t{next->start} - 1 : kMaxFrame;
  const int64_t newEnd = std::min(start + std::max(length, 1) - 1, latest);
  // An unchanged end returns early, so the boundaries are not rounded for nothing.
  if (newEnd == object.end) return;

  // The ratio is taken between distances, not lengths: 0..100 cut to 51 frames gives 50 / 100, and
  // a boundary at 40 goes to 20. The lower limit of 1 avoids a division by zero for a one-frame
  // object.
  const float scale = static_cast<float>(newEnd - start) /
                      static_cast<float>(std::max<int64_t>(int64_t{object.end} - start, 1));
  // Single-precision scaling may round a boundary up to or past the new end; each one is
  // kept where the boundaries after it still fit, one frame apart, before the end.
  const auto count = static_cast<int64_t>(object.boundaries.size());
  // Leaves a frame for each boundary and one for the end. For 0..100 with boundaries 40 and 50,
  // length 1 gives new end 0 and room 3, so the boundaries become 1 and 2 and the end 3.
  const int64_t room = std::max(newEnd - start, count + 1);
  int64_t previousBoundary = 0;
  for (int64_t i = 0; i < count; ++i) {
    int32_t& boundary = object.boundaries[static_cast<std::size_t>(i)];
    const auto scaled = static_cast<int64_t>(std::trunc(static_cast<float>(boundary) * scale));
    const int64_t value = std::min(std::max(previousBoundary + 1, scaled), room - (count - i));
    boundary = static_cast<int32_t>(value);
    previousBoundary = value;
  }
  object.end = clampFrame(std::max(start + previousBoundary + 1, newEnd));
  markSort(object);
}

void LayerObjectManager::forEachLayerRange(int layer, int from, int to,
                                           const LayerRangeCallback& callback) const {
  // Only slots with a smaller index can govern the layer, and the table may be shorter than that.
  const int last = std::min(layer, layerCount());
  for (int i = 0; i < last; ++i) {
    const auto& table = layers_[static_cast<std::size_t>(i)]->rangeTable;
    // The binary search for the first range ending at or after `from` relies on the table being in
    // frame order, as the last update left it.
    auto entry = std::partition_point(
        table.begin(), table.end(),
        [from](const LayerObjects::LayerRange& range) { return range.end < from; });
    for (; entry != table.end(); ++entry) {
      if (entry->start > to) break;
      // A control on layer 2 with span 3 reaches layer 5: asked for layer 5 it is exact, for layer
      // 4 it governs but is not exact, and for layer 6 it is skipped.
      const int64_t reach = int64_t{i} + entry->span;
      if (reach < layer) continue;
      callback(entry->start, entry->end, reach == layer);
    }
  }
}

void LayerObjectManager::getObjectRange(ObjectRange& out, const ObjectList& objects) {
  out = ObjectRange{};
  // The first object sets the limits outright, because the zeros of a fresh range would win every
  // minimum.
  bool first = true;
  for (const auto& object : objects) {
    if (first) {
      out.minLayer = out.maxLayer = object->layer;
      out.minStart = object->start;
      out.maxEnd = object->end;
      first = false;
    } else {
      out.minLayer = std::min(out.minLayer, object->layer);
      out.maxLayer = std::max(out.maxLayer, object->layer);
      out.minStart = std::min(out.minStart, object->start);
      out.maxEnd = std::max(out.maxEnd, object->end);
    }
    // Each layer keeps one span over its objects, gaps included: 10..20 and 40..50 on one layer
    // give 10..50.
    auto [entry, added] = out.layers.try_emplace(object->layer, object->start, object->end);
    if (!added) {
      entry->second.first = std::min(entry->second.first, object->start);
      entry->second.second = std::max(entry->second.second, object->end);
    }
  }
}

// The slot is found through the object's current layer, here and in the two methods below, so a
// caller that also changes the layer has to mark the old slot first.
void LayerObjectManager::markSort(const Object& object) {
  if (LayerObjects* slot = editLayerObjects(object.layer)) {
    slot->sortFlag = true;
    if (object.controlFlag) slot->rangeFlag = true;
  }
}

void LayerObjectManager::markPurge(const Object& object) {
  if (LayerObjects* slot = editLayerObjects(object.layer)) {
    slot->purgeFlag = true;
    if (object.controlFlag) slot->rangeFlag = true;
  }
}

void LayerObjectManager::markRange(const Object& object) {
  if (LayerObjects* slot = editLayerObjects(object.layer)) slot->rangeFlag = true;
}

void LayerObjectManager::removeObject(Object& object) {
  // Has to come before the layer is cleared. The slot keeps listing the object, and so keeps it
  // alive, until the next update.
  markPurge(object);
  object.layer = -1;
}

}  // namespace Edit
