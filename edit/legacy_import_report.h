#pragma once
// What an import of a legacy object file could not carry over: the objects it left out, the
// effects no effect of today stands for, the parameters no item took, and the movements no
// movement of today stands for. Gathered while the file is read and told to the user in one
// message at the end, so that a scene that looks complete is known to be incomplete.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Edit::ProjectConvert {

class KvoImportReport {
 public:
  // An object was left out (its own failure is in the log).
  void addFailedObject() { objectFailed_ = true; }
  // An effect name (as the file gives it) that names no effect after the mappings.
  void addEffect(std::string_view name) { addOnce(effects_, name); }
  // A parameter key of an effect that no item took.
  void addParameter(std::string_view effect, std::string_view key);
  // An old movement (its number, or the script movement's name) no movement stands for.
  void addMovement(std::string_view movement) { addOnce(movements_, movement); }

  bool empty() const {
    return !objectFailed_ && effects_.empty() && parameters_.empty() && movements_.empty();
  }
  const std::vector<std::string>& effects() const { return effects_; }
  const std::vector<std::string>& parameters() const { return parameters_; }
  const std::vector<std::string>& movements() const { return movements_; }

  // The one message for the user: "一部のオブジェクトの読み込みに失敗しました" when an object
  // was left out, then a line per kind of loss naming what was lost. A list names its first
  // few entries and counts the rest, so that the message stays within what an error box
  // takes (Dialog::postError keeps 1,023 bytes).
  std::string message() const;

 private:
  static void addOnce(std::vector<std::string>& list, std::string_view entry);

  bool objectFailed_ = false;
  std::vector<std::string> effects_;
  std::vector<std::string> parameters_;
  std::vector<std::string> movements_;
};

}  // namespace Edit::ProjectConvert
