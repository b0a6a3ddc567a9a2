#pragma once
// The recovery backups a start offers. A quit that kept unsaved work (a quit signal, a forced
// end, an exception) writes it to %Backup%/<kind>_<time stamp>-<pid>.vlp2 and leaves beside it
// a mark, "<backup>.offer", that says no start has offered it yet. A start asks whether to
// open the newest marked one and drops its mark; the backup history never trims a marked
// backup away, nor one of the newest recovery backups.
#include <string>
#include <vector>

namespace Edit {

// The mark of a backup: its path with ".offer" added.
std::string offerMarkPath(const std::string& backupPath);
// Makes an empty file at `path` (never through a link), readable by `mode`: a mark whose
// presence says something. Never throws; false when it could not be made.
bool makeMarkFile(const std::string& path, int mode) noexcept;
// Leaves the mark beside a backup just written. Never throws; false when it could not be made.
bool markForOffer(const std::string& backupPath) noexcept;
// Whether the backup carries its mark.
bool isOfferPending(const std::string& backupPath);
// The marked backups of %Backup% that exist as regular files, the newest first (by the time
// stamp of their names), kMaxOffered at most.
std::vector<std::string> pendingRecoveryBackups();
// Removes the marks of these backups (each the backup's own path).
void dropOfferMarks(const std::vector<std::string>& backups);

inline constexpr std::size_t kMaxOffered = 256;

}  // namespace Edit
