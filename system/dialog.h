#pragma once
// The error boxes of the program. They log first, stop the preview player and show a modal
// box through the UI bridge; without a UI they only log. Error texts pass the Message table
// of the active language.
#include <exception>
#include <string>

#include "system/format.h"

namespace System {
class PathFailure;
}

namespace Dialog {

inline constexpr const char* kApplicationCaption = "Velumo Kivrun2";
inline constexpr const char* kExceptionCaption = "Velumo Kivrun2 : Application Exception";

// Logs "show exception dialog.\n%s" and shows the text with the exception caption; a
// PathFailure is shown in its words (pathFailureText) with the program's caption.
void showException(const std::exception& exception);
// Logs "show error dialog.\n%s" and shows the (translated) text with the program's caption.
void showError(const char* format, ...) VELUMO_PRINTF(1, 2);
// Logs the text at WARN under `place` and shows it (translated) in a warning box with the
// program's caption: for conditions the program goes on after.
void showWarning(const char* place, const std::string& text);

// For any thread: hand the box to the UI thread and return at once. postError formats the
// text (at most 1,023 bytes) and posts it for showError, which shows it unchanged;
// postException posts a copy of the exception's text for showException. Without an event
// service nothing can be shown: the text is logged at WARN instead.
void postError(const char* format, ...) VELUMO_PRINTF(1, 2);
void postException(const std::exception& exception);
// For any thread: a notice of something the program did for the user and went on (nothing
// failed): logged at INFO and shown, as it is, in an information box on the UI thread.
void postNotice(std::string text);

// Why a save failed, for the user (untranslated): a text of the program's own for a full
// disk, a read-only folder, a denied access, a file too large or a folder that is not
// there; the system's own text for any other failed call; empty when the failure names no
// failed call of the system.
std::string saveFailureReason(const std::exception& failure);
// Posts `failedText` ("プロジェクトの保存に失敗しました") with the reason of `failure` on
// a second line when there is one, each part translated.
void postSaveFailure(const char* failedText, const std::exception& failure);
// The words of a PathFailure for the user, translated: its text with the path, and why on a
// line of its own (as a failed save says it).
std::string pathFailureText(const System::PathFailure& failure);

}  // namespace Dialog
