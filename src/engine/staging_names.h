#pragma once
// The names this program gives what it makes while work runs: the hidden staging files beside
// outputs and the scratch folders. The start-up clean-up after a crash removes only these.

#include <filesystem>

namespace vrix {

// True when the path is a staging file or folder exactly as this program makes them: a hidden
// sibling temporary of an atomic write, a page or a clean copy (a regular file; a folder only
// for a clean copy of a package), or a scratch folder (a folder closed to others). Links and
// anything else are refused.
bool isOwnStagingPath(const std::filesystem::path& path);

} // namespace vrix
