/*
 * Puts a scriptable UI between the edit model and a test. An override hands its arguments to the
 * matching std::function when the test has set one. Questions left unscripted go to the EditUi
 * base class, whereas notifications left unscripted are dropped. The constructor registers the
 * object through Edit::setEditUi and the destructor registers null, so hooks can be set or
 * replaced at any time in between.
 */
#pragma once
// An edit-model UI whose answers the test scripts: each `on...` that is set answers its
// question, one left empty gives the headless answer. Installed while it lives.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "edit/edit_ui.h"

namespace TestSupport {

class ScriptedEditUi : public Edit::EditUi {
 public:
  // The destructor registers null, not the UI that was there before. Keep one instance alive at a
  // time: the end of an inner one would also uninstall the outer one.
  ScriptedEditUi() { Edit::setEditUi(this); }
  // What is registered is this object's address. A copy would not be registered, yet its
  // destructor would still uninstall the original.
  ScriptedEditUi(const ScriptedEditUi&) = delete;
  ScriptedEditUi& operator=(const ScriptedEditUi&) = delete;
  ~ScriptedEditUi() override { Edit::setEditUi(nullptr); }

  std::function<bool(const std::string& text, const std::string& caption)> onConfirm;
  // Answers ask(); without it a scripted onConfirm answers it as a user would.
  std::function<Edit::UserAnswer(const std::string& text, const std::string& caption)> onAsk;
  // The path is the caller's own string, passed by reference, so what the hook writes into it is
  // what the caller sees afterwards.
  std::function<bool(std::string& path)> onChooseSavePath;
  std::function<bool(std::string& path)> onChooseOpenPath;
  std::function<std::optional<int>(const std::string& caption, int initialFrames)>
      onAskFrameLength;
  std::function<std::optional<double>(const std::string& caption, const std::string& label,
                                      double initial, double minimum, double maximum)>
      onAskNumber;
  std::function<std::optional<int>(const std::string& caption, const std::string& secondsLabel,
                                   const std::string& frameLabel, int initialFrame)>
      onAskTimeFrame;
  std::function<bool()> onIsControlKeyDown;
  std::function<std::optional<Edit::TimelinePoint>()> onTimelineMouse;
  std::function<void(int start, int end)> onSetFrameRange;
  std::function<void(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item)>
      onShowTimeControl;
  std::function<void(const Edit::UpdateSection& scope)> onRefreshSettingWindows;
  std::function<void(const std::string& text)> onShowToolTip;
  std::function<bool(const std::function<bool()>& tryTake, std::chrono::milliseconds wait)>
      onWaitForEditLockQuietly;

  bool confirm(const std::string& text, const std::string& caption) override {
    return onConfirm ? onConfirm(text, caption) : EditUi::confirm(text, caption);
  }
  Edit::UserAnswer ask(const std::string& text, const std::string& caption) override {
    // The order decides who answers: onAsk wins, and onConfirm is consulted only without it.
    // onConfirm can express just Ok (true) and Cancel (false), so a test that needs some other
    // answer must set onAsk.
    if (onAsk) return onAsk(text, caption);
    if (onConfirm)
      return onConfirm(text, caption) ? Edit::UserAnswer::Ok : Edit::UserAnswer::Cancel;
    return EditUi::ask(text, caption);
  }
  bool chooseSavePath(std::string& path) override {
    return onChooseSavePath ? onChooseSavePath(path) : EditUi::chooseSavePath(path);
  }
  bool chooseOpenPath(std::string& path) override {
    return onChooseOpenPath ? onChooseOpenPath(path) : EditUi::chooseOpenPath(path);
  }
  std::optional<int> askFrameLength(const std::string& caption, int initialFrames) override {
    return onAskFrameLength ? onAskFrameLength(caption, initialFrames)
                            : EditUi::askFrameLength(caption, initialFrames);
  }
  std::optional<double> askNumber(const std::string& caption, const std::string& label,
                                  double initial, double minimum, double maximum) override {
    return onAskNumber ? onAskNumber(caption, label, initial, minimum, maximum)
                       : EditUi::askNumber(caption, label, initial, minimum, maximum);
  }
  std::optional<int> askTimeFrame(const std::string& caption, const std::string& secondsLabel,
                                  const std::string& frameLabel, int initialFrame) override {
    return onAskTimeFrame ? onAskTimeFrame(caption, secondsLabel, frameLabel, initialFrame)
                          : EditUi::askTimeFrame(caption, secondsLabel, frameLabel, initialFrame);
  }
  bool isControlKeyDown() override {
    return onIsControlKeyDown ? onIsControlKeyDown() : EditUi::isControlKeyDown();
  }
  std::optional<Edit::TimelinePoint> timelineMouse() override {
    return onTimelineMouse ? onTimelineMouse() : EditUi::timelineMouse();
  }
  void setFrameRange(int start, int end) override {
    // Unlike the questions, this notification does not fall back to EditUi; with no hook set the
    // call has no effect. The same holds for showTimeControl, refreshSettingWindows and
    // showToolTip.
    if (onSetFrameRange) onSetFrameRange(start, end);
  }
  void showTimeControl(const std::shared_ptr<Edit::Object>& object,
                       Effect::EffectItemNumber& item) override {
    if (onShowTimeControl) onShowTimeControl(object, item);
  }
  void refreshSettingWindows(const Edit::UpdateSection& scope) override {
    if (onRefreshSettingWindows) onRefreshSettingWindows(scope);
  }
  void showToolTip(const std::string& text) override {
    if (onShowToolTip) onShowToolTip(text);
  }
  bool waitForEditLockQuietly(const std::function<bool()>& tryTake,
                              std::chrono::milliseconds wait) override {
    // The hook receives tryTake itself and has to call it if the lock is to be tried; the result
    // goes back to the caller unchanged.
    return onWaitForEditLockQuietly ? onWaitForEditLockQuietly(tryTake, wait)
                                    : EditUi::waitForEditLockQuietly(tryTake, wait);
  }
};

}  // namespace TestSupport
