#pragma once
// Documents in and out: a text-like source file (plain text, Markdown, a rich document) into
// styled text, and styled text into the bytes of a TXT, RTF, DOCX or HTML file. Nothing here
// chooses names or writes files. Every failure is a ConversionError.
//
// Thread safety: every function may run on several threads at once; they share no mutable
// state (Word 97 files are parsed by libwv in a child process of their own). HTML and web
// archives are read on the calling thread like everything else: our readers need no main
// thread.

#include "model/options.h"
#include "model/output_format.h"
#include "platform/text/attributed_string.h"

#include <filesystem>
#include <string>

namespace vrix {

// Markdown extensions render through renderMarkdown with the document font; rich documents
// keep their own formatting and get the document font where they name none; every other text
// file becomes one run in the document font, black, with 2 pt line spacing.
// Throws ConversionError::cannotRead.
AttributedString loadDocument(const std::filesystem::path& source, const DocumentOptions& options);

// The whole file as UTF-8: a byte-order mark decides (and is removed), else UTF-8, the
// detected charset, Windows-1252, ISO Latin 1. Throws cannotRead for unreadable or binary data.
std::string readPlainText(const std::filesystem::path& location);

// Reads RTF, RTFD (the folder holding TXT.rtf), DOC, DOCX, ODT, HTML, HTM and web archives,
// chosen by the lower-case extension. Throws cannotRead.
AttributedString readRichDocument(const std::filesystem::path& location,
                                  const std::string& extension);

// The bytes of a txt, rtf, docx or html file. Throws formatUnavailable for any other format and
// cannotWrite when the bytes cannot be produced.
std::string documentData(const AttributedString& text, OutputFormat format);

} // namespace vrix
