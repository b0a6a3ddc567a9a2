/*
 * Runs one modal dialog with a name field and a label combo box. The caller's strings serve as
 * presets and are overwritten only after create succeeds, so a cancelled dialog leaves both as
 * they were.
 */
#include "main_window/alias/alias_dialog.h"

#include <algorithm>
#include <memory>

#include "effect/effect_service.h"
#include "ui/dialogs/dialog_item.h"
#include "ui/dialogs/dialog_template.h"

namespace Dialog {
namespace {

// The distinct labels of the effects and aliases, sorted.
void labelChoices(std::vector<std::string>& choices) {
  choices.clear();
  if (const Effect::EffectService* registry = Effect::EffectService::instance())
    for (const std::string* label : registry->getEffectLabelList())
      if (label && !label->empty()) choices.push_back(*label);
  std::sort(choices.begin(), choices.end());
  // unique drops only neighbouring duplicates, so the sort has to come first: B, A, B becomes A,
  // B, B and then A, B.
  choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
}

}  // namespace

AliasDialog::AliasDialog(std::string suffix)
    : caption(translateDialogText("エイリアスを作成") + " - " + suffix) {}

bool AliasDialog::open(std::string& name, std::string& label) {
  DialogTemplate dialog(caption);
  DialogItemNameText* nameItem = dialog.addNameText("エイリアス名", name);
  auto* labelItem = dialog.addItem(std::make_unique<DialogItemNameComboBox>("ラベル", label));
  labelItem->choiceProvider = labelChoices;
  labelChoices(labelItem->choices);
  if (!dialog.create(0)) return false;
  name = nameItem->text;
  label = labelItem->text;
  return true;
}

}  // namespace Dialog
