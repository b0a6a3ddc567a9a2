/*
 * Each open follows the same path: it adds its fields filled with the caller's values, runs the
 * dialog in create, and reads the edited values back through the field pointers it kept. Those
 * pointers are used after create returns, so the dialog has to keep its items past the modal run.
 * The return on cancel stands before the first write, which is what leaves the caller's values
 * alone.
 */
#include "ui/dialogs/input_dialogs.h"

#include <memory>

namespace Dialog {

bool InputStringDialog::open(std::string& text, QWidget* owner) {
  DialogItemText* field = addNameInput(text, false);
  if (!create(0, owner)) return false;
  text = field->text;
  return true;
}

bool InputNameDialog::open(const std::string& label, std::string& name, QWidget* owner) {
  DialogItemNameText* field = addNameText(label, name);
  if (!create(0, owner)) return false;
  name = field->text;
  return true;
}

bool InputNameLabelDialog::open(const std::string& nameLabel, std::string& name,
                                const std::string& choiceLabel, std::string& choice,
                                ChoiceProvider choices, QWidget* owner) {
  DialogItemNameText* nameField = addNameText(nameLabel, name);
  auto combo = std::make_unique<DialogItemNameComboBox>(choiceLabel, choice);
  // The provider is set before the combo box is handed over: after the move into addItem the local
  // pointer is null, and the item is reached through the returned one.
  combo->choiceProvider = std::move(choices);
  DialogItemNameComboBox* choiceField = addItem(std::move(combo));
  if (!create(0, owner)) return false;
  name = nameField->text;
  choice = choiceField->text;
  return true;
}

bool InputIntegerDialog::open(const std::string& label, int32_t& value, int32_t min,
                              int32_t max, QWidget* owner) {
  DialogItemInteger* field = addInteger(label, value, min, max);
  if (!create(0, owner)) return false;
  value = field->value;
  return true;
}

bool InputNumberDialog::open(const std::string& label, double& value, double min, double max,
                             QWidget* owner) {
  DialogItemNumber* field = addNumber(label, value, min, max);
  if (!create(0, owner)) return false;
  value = field->value;
  return true;
}

}  // namespace Dialog
