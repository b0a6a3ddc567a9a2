/*
 * Lets an anchor effect run on its own and keeps what it did for the test to inspect. A test sets
 * the public fields of the two fakes, calls the effect, then reads the recorded handles, frames
 * and counters. Both fakes install themselves through a global setter when constructed and clear
 * it when destroyed, so a test should hold one of each and create it before the effect is called.
 * The fixture template ties them to one object, one effect and a context that points at the
 * recording list. The sample effects supply number items with known ranges.
 */
#pragma once
// Stand-ins for the parts around the anchor effects: the preview's handle list (it records
// what the effects add), the edit model's answers and the render engine's views, plus
// small effects of the three anchor families.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effect/anchor_list.h"
#include "effect/move_effect.h"
#include "effect/move_xy_anchor_effect.h"
#include "effect/render_access.h"
#include "effect/setting_window_access.h"
#include "number_test_support.h"

namespace TestSupport {

// One call on the handle list.
struct AddedAnchor {
  // Lets the list methods pass a short braced list in the order kind, id, flags, point, matrix.
  // Fields beyond these keep their defaults and are filled in by name before recording.
  AddedAnchor(std::string addedKind, int addedId = -1, int addedFlags = 0,
              const XMath::Vector& addedPoint = {}, const XMath::Matrix& addedMatrix = {})
      : kind(std::move(addedKind)),
        id(addedId),
        flags(addedFlags),
        point(addedPoint),
        matrix(addedMatrix) {}

  // "large", "medium", "small", "frame", "icon", "camera", "line", "point", "dot", "sizes"
  std::string kind;
  // Stays -1 for points, dots and polylines, which are added without an id.
  int id = -1;
  int flags = 0;
  XMath::Vector point;  // the 3-D point, or the homogeneous point of a marker
  XMath::Matrix matrix;
  // Set only from addPoint and addPolyline, and empty there too if the effect passed no colour.
  std::optional<Anchor::Color> color;
  Anchor::IconKind icon = Anchor::IconKind::ClippingShown;
  Anchor::SizeHandleFrame sizes;
  // Filled for "frame" and "sizes" only; other kinds leave both at 0.
  float width = 0.0f, height = 0.0f;
  std::vector<XMath::Vector> polyline;
  Anchor::AnchorItem item;  // what the effect wrote back
};

class RecordingAnchorList : public Anchor::AnchorList {
 public:
  // Returns the item inside the stored record, not a copy, so whatever the effect writes to it
  // afterwards can be read by the test. The object and effect references are not kept.
  Anchor::AnchorItem& addLargeCircle(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id,
                                     const XMath::Vector& point, const XMath::Matrix& matrix,
                                     int flags) override {
    return record({"large", id, flags, point, matrix}).item;
  }
  Anchor::AnchorItem& addMediumCircle(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id,
                                      const XMath::Vector& point, const XMath::Matrix& matrix,
                                      int flags) override {
    return record({"medium", id, flags, point, matrix}).item;
  }
  Anchor::AnchorItem& addSmallCircle(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id,
                                     const XMath::Vector& point, const XMath::Matrix& matrix,
                                     int flags) override {
    return record({"small", id, flags, point, matrix}).item;
  }
  Anchor::AnchorItem& addFrame(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id,
                               float width, float height, const XMath::Matrix& matrix,
                               int flags) override {
    AddedAnchor added{"frame", id, flags, {}, matrix};
    added.width = width;
    added.height = height;
    return record(added).item;
  }
  Anchor::AnchorItem& addIcon(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id,
                              Anchor::IconKind icon) override {
    AddedAnchor added{"icon", id};
    added.icon = icon;
    return record(added).item;
  }
  Anchor::AnchorItem& addCameraHandle(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id,
                                      int flags) override {
    return record({"camera", id, flags}).item;
  }
  // The two end points of the line are dropped; only the handle's own point and matrix are
  // recorded.
  Anchor::AnchorItem& addLine(const XMath::Vector&, const XMath::Vector&, const Anchor::ObjectRef&,
                              const Anchor::EffectEntry&, int id, const XMath::Vector& point,
                              const XMath::Matrix& matrix, int flags) override {
    return record({"line", id, flags, point, matrix}).item;
  }
  void addPoint(const Anchor::EffectEntry&, const XMath::Vector& point,
                std::optional<Anchor::Color> color) override {
    AddedAnchor added{"point", -1, 0, point};
    added.color = color;
    record(added);
  }
  void addDot(const Anchor::EffectEntry&, const XMath::Vector& point) override {
    record({"dot", -1, 0, point});
  }
  void addPolyline(const Anchor::EffectEntry&, const std::vector<XMath::Vector>& points,
                   std::optional<Anchor::Color> color) override {
    AddedAnchor added{"polyline"};
    added.polyline = points;
    added.color = color;
    record(added);
  }
  // Unlike the other handles with an id, this one returns no item, so the record's item keeps its
  // defaults.
  void addSizeHandles(const Anchor::ObjectRef&, const Anchor::EffectEntry&, int id, float width,
                      float height, const Anchor::SizeHandleFrame& frame, int flags) override {
    AddedAnchor added{"sizes", id, flags};
    added.sizes = frame;
    added.width = width;
    added.height = height;
    record(added);
  }

  // Keeps the order in which the handles were added, which tests rely on when they index the
  // result. The pointers stay good while more handles are added, but not beyond the list's
  // lifetime. An unknown kind gives an empty vector.
  std::vector<const AddedAnchor*> ofKind(const std::string& kind) const {
    std::vector<const AddedAnchor*> found;
    for (const auto& added : added_)
      if (added->kind == kind) found.push_back(added.get());
    return found;
  }
  std::size_t size() const { return added_.size(); }

 private:
  AddedAnchor& record(AddedAnchor added) {
    // Each record gets its own allocation. Stored directly in the vector, the records would move
    // when it grows, and the references already handed to the effect would dangle.
    added_.push_back(std::make_unique<AddedAnchor>(std::move(added)));
    return *added_.back();
  }
  std::vector<std::unique_ptr<AddedAnchor>> added_;
};

// The edit model's answers, set by each test; installed for the test's lifetime.
class FakeAnchorEdit : public Effect::SettingWindowAccess {
 public:
  FakeAnchorEdit() { Effect::setSettingWindowAccess(this); }
  // Clears the global access and does not bring back an earlier one, so a second fake in the same
  // test would leave none installed once it is gone.
  ~FakeAnchorEdit() override { Effect::setSettingWindowAccess(nullptr); }

  bool isFocusObject(const Edit::Scene*, const Edit::Object& object) const override {
    // Compares addresses and ignores the scene. With focus null, no object has the focus.
    return focus == &object;
  }
  bool isLayerLocked(const Edit::Scene*, int layer) const override {
    return lockedLayers.count(layer) > 0;
  }
  // Looks for the very same effect by address, not for an equal one, and returns the owning
  // pointer from the chain. An object without a chain and an effect missing from it both give
  // null.
  std::shared_ptr<Effect::EffectBase> findEffectEntry(const Edit::Object& object,
                                                      const Effect::EffectBase& effect) const override {
    const auto found = chains.find(&object);
    if (found == chains.end()) return nullptr;
    for (const auto& entry : found->second)
      if (entry.get() == &effect) return entry;
    return nullptr;
  }
  std::shared_ptr<Effect::EffectBase> getFirstEffect(const Edit::Object& object) const override {
    const auto found = chains.find(&object);
    // A missing chain and an empty one are treated alike. The emptiness test comes second because
    // found may not be dereferenced at the end of the map.
    return found == chains.end() || found->second.empty() ? nullptr : found->second.front();
  }
  bool isClippingObject(const Edit::Object&) const override { return clipping; }
  Effect::AnchorSettings getSettings() const override { return settings; }
  int getSettingPointIndex() const override { return settingPoint; }
  void setCursorFrame(int frame) override { cursorFrames.push_back(frame); }
  void setSettingFrame(int frame) override { settingFrames.push_back(frame); }
  void toggleVisibleClippingObject() override { ++clippingToggles; }
  void showRefusedCursor() override { ++refusedCursors; }

  const Edit::Object* focus = nullptr;
  std::set<int> lockedLayers;
  // Keyed by the object's address, without owning it. A test that replaces its object must enter
  // the new one here and in focus.
  std::map<const Edit::Object*, std::vector<std::shared_ptr<Effect::EffectBase>>> chains;
  bool clipping = false;
  Effect::AnchorSettings settings;
  int settingPoint = 0;
  // Cursor and setting frames are kept in call order, so a test can check the sequence as well as
  // the number of calls.
  std::vector<int> cursorFrames;
  std::vector<int> settingFrames;
  int clippingToggles = 0;
  int refusedCursors = 0;
};

// The render engine's answers: the output's view is the one its effect gives, the
// governing group may turn, and the camera keeps the focus point it is handed.
class FakeAnchorRender : public Effect::RenderAccess {
 public:
  FakeAnchorRender() { Effect::setRenderAccess(this); }
  ~FakeAnchorRender() override { Effect::setRenderAccess(nullptr); }

  Effect::OutputView getOutputView(Effect::EffectContext& context) const override {
    // With output set, that effect computes the view from the context. Otherwise the context's own
    // view is passed through, so a test can place the plane by writing to context.outputView.
    return output ? output->getOutputView(context) : context.outputView;
  }
  bool isGroupTransformPlain(const Effect::OutputView&) const override { return groupPlain; }
  void storeCameraFocusPoint(const Effect::OutputView&, const XMath::Vector& point) const override {
    cameraPoint = point;
  }
  bool isClippingObjectVisible() const override { return clippingVisible; }

  Effect::EffectBase* output = nullptr;
  bool groupPlain = true;
  bool clippingVisible = true;
  // Mutable because storeCameraFocusPoint is const. It holds the last point only, and stays empty
  // as long as none was stored.
  mutable std::optional<XMath::Vector> cameraPoint;
};

// A filter placing a point in the image plane.
class PlaneFilter : public Effect::MoveXYAnchorEffect {
 public:
  PlaneFilter() : MoveXYAnchorEffect("テスト平面", Effect::EffectType::Filter, 1, 1) {
    // Stores pointers to this filter's own items, which are constructed before the body runs. A
    // plain member-wise copy would still point at the items of the original.
    positionItems = {&x, &y};
    x.linkGroup = y.linkGroup = &positionItems;
  }
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<PlaneFilter>(); }
  // The upper limit matters to the clamping test, which drags a value of 1990 past 2000 and
  // expects it to stop there.
  Effect::EffectItemNumber x{items, "X", 0, -2000, 2000, 1};
  Effect::EffectItemNumber y{items, "Y", 0, -2000, 2000, 1};
};

// A drawing output placing the object in space, with its own size item.
class SpaceOutput : public Effect::MoveEffect {
 public:
  SpaceOutput() : MoveEffect("テスト描画", Effect::EffectType::Output, 1, 1) {
    positionItems = {&x, &y, &z};
    // Names the item that size handles are meant to change, next to the three that hold the
    // position.
    sizeItem = &zoom;
  }
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SpaceOutput>(); }
  Effect::EffectItemNumber x{items, "X", 0, -100000, 100000, 0.01};
  Effect::EffectItemNumber y{items, "Y", 0, -100000, 100000, 0.01};
  Effect::EffectItemNumber z{items, "Z", 0, -100000, 100000, 0.01};
  Effect::EffectItemNumber zoom{items, "拡大率", 100, 0, 5000, 0.001};
};

// An input effect with a size of its own.
class SizedInput : public Effect::EffectBase {
 public:
  // Derives from EffectBase directly, so it has a size item but none of the anchor handling.
  SizedInput() : EffectBase("テスト図形", Effect::EffectType::Input, 1, 1) {}
  std::shared_ptr<EffectBase> create() const override { return std::make_shared<SizedInput>(); }
  Effect::EffectItemNumber size{items, "サイズ", 100, 0, 4000, 1};
};

// An anchor effect on an object from frame 0 to 80 with one midpoint at 40 (points 0, 1,
// 2), in its object's chain, being rendered at frame 20 for the editing preview; the object
// has the focus.
template <class AnchorEffect>
class FocusedAnchorTest : public testing::Test {
 public:
  FocusedAnchorTest() {
    // Focus and chain entry are both needed: a filter without either shows no handles. Tests take
    // one of them away to check that.
    edit.focus = object.get();
    edit.chains[object.get()] = {effect};
    context.anchorList = &list;
  }

  // The fields are public because lambdas in the tests reach them through a reference to the
  // fixture class, which protected access would refuse.
  FakeAnchorEdit edit;
  FakeAnchorRender render;
  // Must be declared before context, whose initialiser already uses the object; members are
  // initialised in the order they are declared.
  std::shared_ptr<Edit::Object> object = makeObject(0, 80, {40});
  std::shared_ptr<AnchorEffect> effect = std::make_shared<AnchorEffect>();
  Effect::EffectContext context = contextAt(object, 20);
  RecordingAnchorList list;
};

// Gives a track one value per point, or any other values, under the straight line.
inline void moveTrack(Effect::EffectItemNumber& item, std::vector<int> stepValues) {
  item.setMovement(linearMove());
  // The count is not checked against the object's points. Tests use that to create tracks that
  // disagree with the sections, for example three values for four points.
  item.values = std::move(stepValues);
}

}  // namespace TestSupport
