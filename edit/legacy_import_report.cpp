#include "edit/legacy_import_report.h"

#include <algorithm>

namespace Edit::ProjectConvert {

namespace {

// Entries a line names before it only counts the rest, and the bytes one entry may take: a
// name from the file may be of any length.
constexpr std::size_t kNamedEntries = 5;
constexpr std::size_t kEntryBytes = 40;

// The first `limit` bytes of a UTF-8 text, cut before a character that would not fit.
std::string_view cutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void appendList(std::string& message, const char* label, const std::vector<std::string>& list) {
  if (list.empty()) return;
  if (!message.empty()) message += "\n";
  message += label;
  const std::size_t named = std::min(list.size(), kNamedEntries);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) message += ", ";
    const std::string_view entry = cutUtf8(list[i], kEntryBytes);
    message += entry;
    if (entry.size() < list[i].size()) message += "...";
  }
  if (list.size() > named) message += " ほか" + std::to_string(list.size() - named) + "件";
}

}  // namespace

void KvoImportReport::addOnce(std::vector<std::string>& list, std::string_view entry) {
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.emplace_back(entry);
}

void KvoImportReport::addParameter(std::string_view effect, std::string_view key) {
  std::string entry(effect);
  entry += "/";
  entry += key;
  addOnce(parameters_, entry);
}

std::string KvoImportReport::message() const {
  std::string message;
  if (objectFailed_) message = "一部のオブジェクトの読み込みに失敗しました";
  appendList(message, "読み込めなかった効果: ", effects_);
  appendList(message, "読み込めなかったパラメータ: ", parameters_);
  appendList(message, "読み込めなかった移動方法: ", movements_);
  return message;
}

}  // namespace Edit::ProjectConvert
