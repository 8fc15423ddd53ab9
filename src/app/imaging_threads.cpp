// Kept apart from Qt code: the glib headers libvips brings in clash with Qt's keywords.
#include "app/imaging_threads.h"

#include "platform/image/image.h"

namespace vrix {

void useOneImagingThreadPerJob() {
    initializeImaging();
    vips_concurrency_set(1);
}

} // namespace vrix
