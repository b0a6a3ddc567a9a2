/*
 * Keeps one replaceable UI pointer that it does not own: editUi() falls back to a static headless
 * instance while no UI is installed.
 */
#include "edit/edit_ui.h"

#include "system/try_lock.h"

namespace Edit {

bool EditUi::waitForEditLockQuietly(const std::function<bool()>& tryTake,
                                    std::chrono::milliseconds wait) {
  return System::tryWithin(tryTake, wait);
}

namespace {
EditUi headlessUi;
EditUi* installedUi = nullptr;
}  // namespace

void setEditUi(EditUi* ui) { installedUi = ui; }

EditUi& editUi() { return installedUi ? *installedUi : headlessUi; }

}  // namespace Edit
