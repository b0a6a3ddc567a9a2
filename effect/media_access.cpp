/*
 * Keeps one process-wide pointer to the installed media access and stands in a default object
 * while it is null. The base class's own methods report that nothing can be opened, so
 * mediaAccess() can return a reference that needs no null test. The installed object is not owned
 * and must outlive its use.
 */
#include "effect/media_access.h"

#include <atomic>

namespace Effect {

namespace {
const MediaAccess headlessMediaAccess;
std::atomic<const MediaAccess*> installedMediaAccess{nullptr};
}  // namespace

std::optional<MediaInputFile> MediaAccess::getInputFile(const std::string&, int) const {
  return std::nullopt;
}
bool MediaAccess::isMediaExtension(std::string_view) const { return false; }
bool MediaAccess::checkSvgFile(const std::string&) const { return false; }
std::optional<MediaFileInfo> MediaAccess::probeMediaFile(const std::string&) const {
  return std::nullopt;
}

void setMediaAccess(const MediaAccess* access) { installedMediaAccess.store(access); }

const MediaAccess& mediaAccess() {
  // Read once into a local, so the test and the dereference see the same pointer even if another
  // thread stores between them.
  const MediaAccess* access = installedMediaAccess.load();
  return access ? *access : headlessMediaAccess;
}

}  // namespace Effect
