#include "render/quad_batch.h"

#include <utility>

#include "render/output_drawer.h"
#include "system/object_run_budget.h"

namespace Render {
namespace {

thread_local QuadBatch* openBatch = nullptr;

}  // namespace

bool QuadBatch::State::sameAs(const State& other) const {
  return target == other.target && image == other.image && sampler == other.sampler &&
         blendEntry == other.blendEntry && rasterizer == other.rasterizer &&
         singleSample == other.singleSample && smallFootprint == other.smallFootprint;
}

QuadBatch::QuadBatch() : list_(std::make_shared<Media::VertexListQuadPosUv>()) {}

QuadBatch::~QuadBatch() = default;

void QuadBatch::add(const State& state, std::span<const Media::XYZ_UV> quads) {
  if (quads.size() < 4) return;
  if (!empty() && !state_.sameAs(state)) flush();
  state_ = state;
  list_->vertices.insert(list_->vertices.end(), quads.begin(), quads.end());
}

void QuadBatch::flush() {
  if (empty()) return;
  // Emptied whatever the draw does: the list keeps its memory for the next quads.
  struct Clear {
    std::vector<Media::XYZ_UV>& vertices;
    ~Clear() { vertices.clear(); }
  } clear{list_->vertices};
  // The quads of a frame given up are dropped: nobody sees the frame, and its thread may have
  // been held so long that the preview draws on without it (render_video_worker.h).
  if (System::ObjectRunBudget::cancelled()) return;
  OutputDrawer::drawGathered(state_, *list_);
}

QuadBatch* QuadBatch::current() { return openBatch; }

QuadBatch::Scope::Scope(QuadBatch& batch) : saved_(std::exchange(openBatch, &batch)) {}

QuadBatch::Scope::~Scope() { openBatch = saved_; }

}  // namespace Render
