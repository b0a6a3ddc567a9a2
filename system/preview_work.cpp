#include "system/preview_work.h"

#include <atomic>

namespace System {
namespace {
std::atomic<PreviewWork*> installedWork{nullptr};
}

void setPreviewWork(PreviewWork* work) { installedWork.store(work); }

PreviewGivenUp::PreviewGivenUp() : work_(installedWork.load()) {
  if (work_) work_->hold();
}

PreviewGivenUp::~PreviewGivenUp() {
  if (work_) work_->release();
}

}  // namespace System
