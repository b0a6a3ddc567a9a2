/*
 * Keeps the installed preview work in one atomic pointer, which edits use to hold, release and
 * query it; while it is null, nothing is held and both queries answer false.
 */
#include "system/preview_work.h"

#include <atomic>

namespace System {
namespace {
std::atomic<PreviewWork*> installedWork{nullptr};
}

void setPreviewWork(PreviewWork* work) { installedWork.store(work); }

// The pointer is read once, so the destructor releases the very object that was held.
PreviewGivenUp::PreviewGivenUp() : work_(installedWork.load()) {
  if (work_) work_->hold();
}

bool PreviewGivenUp::knownSlow() {
  PreviewWork* work = installedWork.load();
  return work && work->knownSlow();
}

bool PreviewGivenUp::overdue() {
  PreviewWork* work = installedWork.load();
  return work && work->overdue();
}

PreviewGivenUp::~PreviewGivenUp() {
  if (work_) work_->release();
}

}  // namespace System
