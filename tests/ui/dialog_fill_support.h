#pragma once
// Answers a dialog of the framework the way a user does: fields filled by their position,
// then the OK button pressed. A dialog that refuses stays open and is cancelled once the
// driver returns; `Answer` records what the dialog showed and whether OK closed it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogs/dialog_template.h"
#include "ui/tool_tips.h"

namespace TestSupport {

// One change: the text of an edit field, or (text empty, choice >= 0) the entry of a list.
struct FieldInput {
  std::size_t field;
  std::string text;
  int choice = -1;
};

struct DialogAnswer {
  std::string title;
  std::vector<std::string> labels;  // of every field, the notes' texts included
  std::vector<std::string> shown;   // the value each field showed when it opened
  bool accepted = false;            // OK closed the dialog
  std::string tip;                  // the tooltip after OK, when one is shown
};

inline std::string shownValue(const Dialog::DialogItem& item) {
  if (auto* line = qobject_cast<QLineEdit*>(item.hwnd.data())) return line->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(item.hwnd.data()))
    return combo->currentText().toStdString();
  return {};
}

// Drives the next dialog: records it, applies the inputs, presses OK unless `cancel`.
class DialogFiller {
 public:
  explicit DialogFiller(std::vector<FieldInput> inputs, bool cancel = false)
      : driver_([this, inputs = std::move(inputs), cancel](Dialog::DialogTemplate& dialog,
                                                          QDialog& window) {
          answer.title = dialog.title;
          for (const auto& item : dialog.items) {
            const auto* note = dynamic_cast<const Dialog::DialogItemStatic*>(item.get());
            answer.labels.push_back(note ? note->text : item->label);
            answer.shown.push_back(shownValue(*item));
          }
          for (const FieldInput& input : inputs) {
            ASSERT_LT(input.field, dialog.items.size());
            QWidget* control = dialog.items[input.field]->hwnd.data();
            if (input.choice >= 0) {
              auto* combo = qobject_cast<QComboBox*>(control);
              ASSERT_NE(combo, nullptr) << input.field;
              combo->setCurrentIndex(input.choice);
            } else {
              auto* line = qobject_cast<QLineEdit*>(control);
              ASSERT_NE(line, nullptr) << input.field;
              line->setText(QString::fromStdString(input.text));
            }
          }
          ++opened;
          if (cancel) {
            window.reject();
            return;
          }
          for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
          answer.accepted = !window.isVisible() && window.result() == QDialog::Accepted;
          if (Window::ToolTips::isShown()) answer.tip = Window::ToolTips::text().toStdString();
        }) {}

  DialogAnswer answer;
  int opened = 0;

 private:
  Dialog::ScopedDialogDriver driver_;
};

}  // namespace TestSupport
