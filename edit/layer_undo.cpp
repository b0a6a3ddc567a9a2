/*
 * Makes a layer's settings, position and presence in the table undoable. Each state type captures
 * fields of a record, compares two captures for a change, and restores one through the record or
 * the scope's scene, after asking the scope for a refresh. The two commands at the end push their
 * undo item before they change the table, then fill in its spare record through a reference to the
 * pushed item.
 */
#include "edit/layer_undo.h"

#include "edit/layer.h"
#include "edit/layer_objects.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "edit/undo_item.h"
#include "edit/undo_service.h"
#include "edit/update_section.h"

namespace Edit {

namespace {

void requestLayerRefresh(UpdateSection& scope) {
  scope.notifyObject = true;
  scope.notifyLayer = true;
}

}  // namespace

void LayerUndoUpdate::capture(Layer& layer, LayerUndoUpdate& state) {
  state.hidden = layer.hidden;
  state.locked = layer.locked;
  state.name = layer.name;
}

bool LayerUndoUpdate::compare(LayerUndoUpdate& before, LayerUndoUpdate& after) {
  return before.hidden != after.hidden || before.locked != after.locked ||
         before.name != after.name;
}

void LayerUndoUpdate::restore(const std::shared_ptr<Layer>& layer, const LayerUndoUpdate& state,
                              UpdateSection& scope) {
  requestLayerRefresh(scope);
  layer->hidden = state.hidden;
  layer->locked = state.locked;
  layer->name = state.name;
}

void LayerUndoMove::capture(Layer& layer, LayerUndoMove& state) { state.index = layer.index; }

bool LayerUndoMove::compare(LayerUndoMove& before, LayerUndoMove& after) {
  return before.index != after.index;
}

void LayerUndoMove::restore(const std::shared_ptr<Layer>& layer, const LayerUndoMove& state,
                            UpdateSection& scope) {
  scope.updateLayer = true;
  requestLayerRefresh(scope);
  // The move starts from wherever the record is now, so only the target has to be saved.
  scope.scene->moveLayer(layer->index, state.index);
}

void LayerUndoCreateDelete::capture(Layer& layer, LayerUndoCreateDelete& state) {
  state.index = layer.index;
}

bool LayerUndoCreateDelete::compare(LayerUndoCreateDelete& before, LayerUndoCreateDelete& after) {
  return before.index != after.index;
}

void LayerUndoCreateDelete::restore(const std::shared_ptr<Layer>& layer,
                                    const LayerUndoCreateDelete& state, UpdateSection& scope) {
  scope.updateLayer = true;
  requestLayerRefresh(scope);
  if (state.index == -1) {
    // A record already out of the table has no slot to delete and is left alone.
    if (layer->index >= 0) scope.scene->deleteLayer(layer->index, state.spare);
  } else {
    layer->index = state.index;
    scope.scene->insertLayer(state.index, layer);
  }
}

namespace {

using CreateDeleteItem = Undo::UndoItemTemplate<Layer, LayerUndoCreateDelete>;

}  // namespace

std::shared_ptr<Layer> insertLayerWithUndo(Scene& scene, Undo::UndoService& undo, int position) {
  auto record = std::make_shared<Layer>();
  // With -1 captured as the before state, undoing the insertion takes the delete branch of
  // restore.
  record->index = -1;
  auto item = std::make_unique<CreateDeleteItem>(record);
  item->captureBefore();
  // Taken before the pointer is moved away; it stays usable only while the undo service keeps the
  // item alive.
  CreateDeleteItem& recorded = *item;
  undo.pushItem(std::move(item));
  scene.insertLayer(position, record, &recorded.before().spare);
  return record;
}

bool deleteLayerWithUndo(Scene& scene, Undo::UndoService& undo, int layer) {
  LayerObjects* slot = scene.editLayerObjects(layer);
  if (!slot) return false;
  // Objects that left the layer may still be listed until the purge; they are skipped, since the
  // deletion doesn't concern them.
  for (const std::shared_ptr<Object>& object : slot->objects)
    if (object->layer == layer) undo.pushObjectDelete(object);
  // Recorded at its place: undo puts the layer back there, then its objects.
  auto item = std::make_unique<CreateDeleteItem>(slot->layer);
  item->captureBefore();
  CreateDeleteItem& recorded = *item;
  undo.pushItem(std::move(item));
  // The deletion makes the after state the one without the layer, so the emptied slot's record
  // belongs there and redo can hand it back.
  recorded.after().spare = scene.deleteLayer(layer);
  return true;
}

}  // namespace Edit
