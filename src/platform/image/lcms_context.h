#pragma once
// What every use of lcms2 here shares: one context for every thread (lcms2 contexts may be
// shared) whose errors about damaged profiles stay off the terminal, since such a profile is
// simply not used, and an owner that closes a profile.

#include <lcms2.h>
#include <memory>

namespace vrix {

cmsContext quietLcmsContext();

struct LcmsProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;

} // namespace vrix
