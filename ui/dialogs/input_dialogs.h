#pragma once
// The one-field questions commands ask: a text, a required name, a name with a label
// choice, an integer and a number. Each is modal and owned by the given window (the
// manager window when none); on OK the caller's value is replaced, on cancel it is kept.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/dialog_template.h"

class QWidget;

namespace Dialog {

// One "名前" field; an empty text is accepted.
class InputStringDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  bool open(std::string& text, QWidget* owner = nullptr);
};

// One required name field under the given label: empty text and the characters a name
// cannot hold are refused.
class InputNameDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  bool open(const std::string& label, std::string& name, QWidget* owner = nullptr);
};

// A required name and a second name chosen from (or typed over) the provider's list, e.g.
// a preset's name and the group it is filed under.
class InputNameLabelDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  using ChoiceProvider = std::function<void(std::vector<std::string>&)>;
  bool open(const std::string& nameLabel, std::string& name, const std::string& choiceLabel,
            std::string& choice, ChoiceProvider choices, QWidget* owner = nullptr);
};

class InputIntegerDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  bool open(const std::string& label, int32_t& value, int32_t min, int32_t max,
            QWidget* owner = nullptr);
};

class InputNumberDialog : public DialogTemplate {
 public:
  using DialogTemplate::DialogTemplate;
  bool open(const std::string& label, double& value, double min, double max,
            QWidget* owner = nullptr);
};

}  // namespace Dialog
