#include "edit/edit_ui.h"

#include <thread>

namespace Edit {

bool EditUi::waitForEditLockQuietly(const std::function<bool()>& tryTake,
                                    std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!tryTake()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

namespace {
EditUi headlessUi;
EditUi* installedUi = nullptr;
}  // namespace

void setEditUi(EditUi* ui) { installedUi = ui; }

EditUi& editUi() { return installedUi ? *installedUi : headlessUi; }

}  // namespace Edit
