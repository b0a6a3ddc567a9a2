#pragma once
// The undo service: records what an edit is about to change and turns the items that
// really changed into one step at the front of the current scene's history; undo and redo
// replay a step inside an edit-update scope.
//
// A step is opened by an edit-update scope (UpdateSection::beginUndo) or, for a drag, by
// the control that starts it (beginStep ... commit). Items are pushed before the change they
// cover. Each scene has its own history.
//
// Whether the project is unsaved is read off the histories, not kept as a flag each command
// must remember: a save or a load marks the place each history stands at, and the project
// differs from its file whenever a history stands elsewhere (an undo after a save counts, and
// an undo back to the mark makes it saved again), or a change no step records was made since.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "edit/undo_item.h"
#include "system/config.h"
#include "system/service_holder.h"

namespace Edit {
class Object;
class Layer;
}  // namespace Edit
namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect
namespace Component {
struct ColorSetting;
}

namespace Undo {

class UndoService : public System::Service<UndoService> {
 public:
  // Binds [Undo] to the parameter store (defaults without one).
  UndoService();
  ~UndoService();
  UndoService(const UndoService&) = delete;
  UndoService& operator=(const UndoService&) = delete;

  // The history that commits and replays use: the current scene's (set by the edit
  // service when the scene changes); null for none.
  void setHistory(UndoHistory* history);
  // A scene's history that goes away with its scene (the scene's deletion is a change of its
  // own, markChanged).
  void forgetHistory(const UndoHistory* history);
  UndoHistory* history() const { return history_; }

  // Opens a step: recording, and the pending items are dropped.
  void beginStep();
  // Closes the step: the items that changed become a new step at the front (the redo steps
  // are dropped, the history is trimmed to UndoMax steps, the project differs from its
  // file); a step in which nothing changed leaves history and saved state alone. An item whose
  // capture fails ("different number of items.") discards the whole step and the exception
  // goes on.
  void commit();
  // Drops the open step without committing anything (an edit that failed part-way).
  void discardStep() noexcept;
  bool isRecording() const { return recording; }
  // The number of the open step, unique in the program's run; 0 while none is open.
  uint64_t openStep() const { return recording ? openStep_ : 0; }
  // Whether the step opened as `step` is the newest of the current history and applied (not
  // undone): what an edit adds to it then is taken back and brought again with it.
  bool isNewestApplied(uint64_t step) const {
    return step != 0 && history_ && history_->newest == step && history_->undone == 0 &&
           !history_->steps.empty();
  }
  // The object's frames recorded as the open step records them, for addToNewest.
  static std::unique_ptr<UndoItem> objectUpdateItem(const std::shared_ptr<Edit::Object>& object);
  // Inside an edit-update scope that opened no step of its own, after the change `item`
  // covers: adds it to the step opened as `step` when that is the newest applied step (a
  // change the step's own edit asked for, made later), and the project counts as modified.
  // False, and nothing is added, when it is not, or when nothing changed.
  bool addToNewest(uint64_t step, std::unique_ptr<UndoItem> item);
  // Inside an edit-update scope that opened no step of its own, after the change `item`
  // covers: makes it a step of its own beneath the redo steps, which stay (a change that
  // lands after an undo without the user's doing, such as a length measured later, must not
  // take the user's redo away), and the project counts as modified. False, and nothing is
  // added, when nothing changed or there is no history.
  bool addBeneathRedo(std::unique_ptr<UndoItem> item);

  // Recording, before the change (pushObjectCreate once the new object exists).
  void pushObjectUpdate(const std::shared_ptr<Edit::Object>& object);
  void pushObjectCreate(const std::shared_ptr<Edit::Object>& object);
  void pushObjectDelete(const std::shared_ptr<Edit::Object>& object);
  // The boundaries, then each effect's values, in chain order.
  void pushObjectSection(const std::shared_ptr<Edit::Object>& object);
  void pushObjectGroup(const std::shared_ptr<Edit::Object>& object);
  void pushObjectEffect(const std::shared_ptr<Edit::Object>& object);
  void pushObjectFlag(const std::shared_ptr<Edit::Object>& object);
  void pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object);
  void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect);
  void pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer);
  void pushColorSettingUpdate(const std::shared_ptr<Component::ColorSetting>& colorSetting);
  // An item built elsewhere (the layer header's move and create/delete items).
  void pushItem(std::unique_ptr<UndoItem> item);

  bool canUndo() const { return history_ && history_->undone < history_->steps.size(); }
  bool canRedo() const { return history_ && history_->undone > 0; }
  // Replays the next step backwards (undo) or the last undone step forwards (redo) in an
  // edit-update scope that reports changed edit data. When an item throws, the items before
  // it stay applied, the scope is closed and the exception goes on.
  void undo();
  void redo();
  // The text window's keys: they act only on a step that changed nothing but that text
  // item, and leave the text window's editing state alone.
  void undoText(const Effect::EffectItem& item);
  void redoText(const Effect::EffectItem& item);
  // Whether the step holds exactly one effect-update item whose two states hold a snapshot
  // of `item` and of no other item.
  static bool isOnlyEffectItemStep(const UndoStep& step, const Effect::EffectItem& item);

  // [Undo] UndoMax: the most steps a history keeps; below 1 nothing is kept.
  int32_t undoMax = 100;
  // Whether the project differs from the file it was last saved to or read from: a history
  // away from its mark, a change no step records, a step under way or being replayed. Any
  // thread may ask.
  bool modified() const { return modified_.load(std::memory_order_acquire); }
  // The project is now what its file holds (a save, a load, a new project): the place each
  // history stands at becomes its saved mark.
  void markSaved();
  // A change that no undo step records (a scene's name or settings, a new or deleted scene,
  // the scenes' order, work opened from a backup): the project differs from its file until
  // the next save, whatever undo does.
  void markChanged();

  // A step is open.
  bool recording = false;

 private:
  template <class Op, class Target>
  void push(const std::shared_ptr<Target>& target, bool capture);
  void replay(UndoStep& step, bool forward, bool keepTextEditing);
  // Undoes (forward false) or redoes the step at `index`, the undone count already moved.
  void replayAt(std::size_t index, bool forward, bool keepTextEditing, const char* place,
                const char* word);
  // A history first seen since the last save has not changed since: where it stands is
  // where the save left it.
  void takeSavedMark(UndoHistory& history) const;
  // After the current history changed: whether it stands at its mark, and so whether the
  // project is unsaved.
  void noteWhereHistoryStands();
  // Drops the oldest steps past UndoMax; the state beneath them becomes the history's base.
  void trim();
  // Makes what modified() answers follow the histories' places and the changes outside them.
  void publish();
  uint64_t newState() { return ++lastState_; }

  System::Config::Section config_{"Undo"};
  System::Config::Int undoMaxParameter_{config_, "UndoMax", &undoMax, 100};
  System::Config::Binding binding_;

  UndoHistory* history_ = nullptr;
  std::vector<std::unique_ptr<UndoItem>> pending_;
  // The number of the last step opened.
  uint64_t openStep_ = 0;
  // The last state number given, and the number of the last save (a history whose savedBy
  // differs has not been looked at since).
  uint64_t lastState_ = 0;
  uint64_t saveCount_ = 1;
  // A change no step records was made since the last save.
  bool changedOutside_ = false;
  // A save came while the open step was recording.
  bool savedDuringStep_ = false;
  // The histories that stand away from their mark. Only compared, never followed: a scene's
  // history leaves with forgetHistory, and all leave at a save.
  std::set<const UndoHistory*> awayFromMark_;
  std::atomic<bool> modified_{false};
};

// The mix-in that gives a component the undo service.
class UndoInstance {
 protected:
  UndoInstance() : undoService(UndoService::instance()) {}
  UndoService* undoService;
};

}  // namespace Undo
