/*
 * Decides one source's plan, then carries it out. planFor takes the destination's plan, or a plain
 * conversion to the chosen format, and checks conversions once more with unavailableReason. runJob
 * sends that plan to a conversion or a clean copy, or throws it as incompatible.
 */
#include "batch_job.h"

#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/output_paths.h"

namespace vrix::bench {

namespace fs = std::filesystem;

ItemPlan planFor(const fs::path& source, FileKind kind, const ConversionSettings& settings,
                 std::optional<Destination> destination) {
    const ItemPlan planned =
        destination ? plan(*destination, kind) : ItemPlan::convert(settings.format);
    if (planned.kind != ItemPlan::Kind::convert)
        return planned;
    // Only conversion plans reach this check. A non-empty reason turns the plan into unavailable
    // and keeps the reason for runJob.
    if (auto reason =
            unavailableReason(planned.format, source, settings.image.sizeLimitActive(), kind))
        return ItemPlan::unavailable(std::move(*reason));
    return planned;
}

std::vector<fs::path> runJob(const fs::path& source, FileKind kind, const ItemPlan& plan,
                             const ConversionSettings& settings) {
    switch (plan.kind) {
    case ItemPlan::Kind::convert:
        return convertFile(source, kind, plan.format, settings);
    case ItemPlan::Kind::clean:
        return {cleanCopy(source, outputFolder(source, settings.output))};
    case ItemPlan::Kind::unavailable:
        break;
    }
    // Reached for unavailable plans; their stored reason becomes the error.
    throw ConversionError::incompatible(plan.reason);
}

} // namespace vrix::bench
