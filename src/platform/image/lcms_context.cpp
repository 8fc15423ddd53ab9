/*
 * Hands every caller the same lcms2 context, whose error messages are discarded.
 */
#include "platform/image/lcms_context.h"

namespace vrix {

namespace {

void silent(cmsContext, cmsUInt32Number, const char*) {}

} // namespace

cmsContext quietLcmsContext() {
    // Initialised once even when first calls race; the context is never deleted.
    static const cmsContext context = [] {
        const cmsContext made = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(made, silent);
        return made;
    }();
    return context;
}

} // namespace vrix
