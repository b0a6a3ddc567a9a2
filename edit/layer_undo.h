#pragma once
// The undo states of a layer record (Undo::UndoItemTemplate<Edit::Layer, Op>). The
// timeline's layer header records them; a replay works on the scope's scene.
#include <cstdint>
#include <memory>
#include <string>

namespace Undo {
class UndoService;
}

namespace Edit {

class Layer;
class Scene;
class UpdateSection;

// Hidden, locked and name.
struct LayerUndoUpdate {
  bool hidden = false;
  bool locked = false;
  std::string name;

  static void capture(Layer& layer, LayerUndoUpdate& state);
  static bool compare(LayerUndoUpdate& before, LayerUndoUpdate& after);
  static void restore(const std::shared_ptr<Layer>& layer, const LayerUndoUpdate& state,
                      UpdateSection& scope);
};

// The layer's position: a replay moves the record's slot back there.
struct LayerUndoMove {
  int32_t index = -1;

  static void capture(Layer& layer, LayerUndoMove& state);
  static bool compare(LayerUndoMove& before, LayerUndoMove& after);
  static void restore(const std::shared_ptr<Layer>& layer, const LayerUndoMove& state,
                      UpdateSection& scope);
};

// Whether the record is in the table: its index, -1 when it is not. A replay deletes the
// layer, or inserts the record at its index again. `spare`, in the state where the record is
// out of the table, is the record the empty slot holds meanwhile (what an insertion displaced,
// what a deletion gave the emptied slot): a replay gives the slot that same record, so that
// the empty layer's settings come back and later steps' records of it stay in the table.
// capture leaves it alone; the layer commands below set it.
struct LayerUndoCreateDelete {
  int32_t index = -1;
  std::shared_ptr<Layer> spare;

  static void capture(Layer& layer, LayerUndoCreateDelete& state);
  static bool compare(LayerUndoCreateDelete& before, LayerUndoCreateDelete& after);
  static void restore(const std::shared_ptr<Layer>& layer, const LayerUndoCreateDelete& state,
                      UpdateSection& scope);
};

// The layer header's insert and delete, inside an edit-update scope whose undo step is open
// (the caller's): the table change and its undo items, so that undo and redo give back the
// very records. Insert puts a fresh layer at `position` and returns it (the table's errors
// as LayerObjectManager::insertLayer). Delete records every object of the layer and the
// layer, then deletes it; false, and nothing done, when the layer is past the table.
std::shared_ptr<Layer> insertLayerWithUndo(Scene& scene, Undo::UndoService& undo, int position);
bool deleteLayerWithUndo(Scene& scene, Undo::UndoService& undo, int layer);

}  // namespace Edit
