#pragma once
// Moving a finished file or folder to its name without ever replacing what is there: another
// program may create a file of that name at any moment, and it must survive.

#include <filesystem>

namespace vrix {

// Renames `from` to `to` unless something exists at `to`; false with errno set otherwise
// (EEXIST or ENOTEMPTY when the name is taken). Uses the kernel's no-replace rename; where the
// file system lacks it, a hard link then the removal of the old name; where it has no hard
// links either (or `from` is a folder), the name is first claimed by creating an empty file or
// folder there exclusively and then replaced by the rename. Never a check then a rename.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Tests: how the rename is made, as on a file system that lacks the kernel's flag (and hard
// links). `kernelFlag` restores the normal way.
enum class NoReplaceMethod { kernelFlag, hardLink, claimedName };
void useNoReplaceMethodForTesting(NoReplaceMethod method) noexcept;

} // namespace vrix
