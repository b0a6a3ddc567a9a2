#pragma once
// Exceptions with the program's usual text but without the ERROR line that makeException
// writes: for failures the caller reports itself at a lower level, such as an optional file
// that is not installed.
#include <optional>
#include <string>
#include <string_view>

#include "system/exception.h"

namespace System {

// The text makeException gives for the same arguments.
Exception makeUnloggedException(std::string_view place, std::string_view message,
                                std::optional<std::string_view> note = std::nullopt);

// What File::open throws when the file is missing.
Exception missingFileException(const std::string& path);

}  // namespace System
