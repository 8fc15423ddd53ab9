/*
 * Installs no-op handlers for poppler's GLib log domain and its C++ debug-error hook, once per
 * process however many threads call it.
 */
#include "platform/pdf/quiet_logs.h"

#include <glib.h>
#include <mutex>
#include <poppler/cpp/poppler-global.h>

namespace vrix::pdf {

namespace {

void dropGlibMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void dropPopplerMessage(const std::string&, void*) {}

} // namespace

void silencePdfLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_handler(
            "Poppler",
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            dropGlibMessage, nullptr);
        poppler::set_debug_error_function(dropPopplerMessage, nullptr);
    });
}

} // namespace vrix::pdf
