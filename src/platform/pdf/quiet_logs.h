#pragma once
// Keeps the PDF libraries' own diagnostics off the terminal: damaged files are common and
// their problems are reported through our errors, not printed.

namespace vrix::pdf {

void silencePdfLibraries(); // idempotent and thread-safe

} // namespace vrix::pdf
