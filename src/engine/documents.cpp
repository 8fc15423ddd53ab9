/*
 * Turns a source file into styled text, and styled text into output bytes, recasting every reader
 * or writer failure as a ConversionError. loadDocument chooses by lower-case extension: Markdown
 * goes through readPlainText and then renderMarkdown, rich formats go through readRichDocument,
 * which calls one reader per extension, and anything else becomes a single plain run. documentData
 * goes the other way, with one writer per output format. Most formats are read whole through
 * readFileBytes; DOC is handed to its reader by path.
 */
#include "engine/documents.h"

#include "engine/conversion_error.h"
#include "engine/markdown.h"
#include "model/file_kind.h"
#include "platform/documents/doc_reader.h"
#include "platform/documents/document_error.h"
#include "platform/documents/document_writers.h"
#include "platform/documents/docx_reader.h"
#include "platform/documents/html_reader.h"
#include "platform/documents/odt_reader.h"
#include "platform/documents/rtf_reader.h"
#include "platform/documents/text_encoding.h"
#include "platform/documents/webarchive_reader.h"
#include "platform/files/regular_file.h"

#include <new>
#include <optional>

namespace vrix {

namespace {

// Reads a regular file whole; anything else (a pipe, a device) is refused without waiting on
// it.
std::string readFileBytes(const std::filesystem::path& location) {
    // An empty optional becomes cannotRead; otherwise the bytes are moved out of the optional
    // rather than copied.
    std::optional<std::string> bytes = readRegularFile(location);
    if (!bytes) {
        throw ConversionError::cannotRead();
    }
    return std::move(*bytes);
}

AttributedString readRich(const std::filesystem::path& location, const std::string& extension) {
    // RTFD and DOC are handled before any bytes are read: an RTFD location is a folder, and
    // readDoc takes the path itself.
    if (extension == "rtfd") {
        // The package folder keeps its text in TXT.rtf; attachments are not shown.
        return readRtf(readFileBytes(location / "TXT.rtf"));
    }
    if (extension == "doc") {
        return readDoc(location);
    }
    const std::string bytes = readFileBytes(location);
    if (extension == "rtf") {
        return readRtf(bytes);
    }
    if (extension == "docx") {
        return readDocx(bytes);
    }
    if (extension == "odt") {
        return readOdt(bytes);
    }
    if (extension == "html" || extension == "htm") {
        return readHtml(bytes);
    }
    if (extension == "webarchive") {
        return readWebArchive(bytes);
    }
    // Any other extension reaches this throw only after its file has already been read whole.
    throw ConversionError::cannotRead();
}

} // namespace

std::string readPlainText(const std::filesystem::path& location) {
    try {
        // Both no decoded text and a failed allocation end as cannotRead; a ConversionError from
        // readFileBytes is not a bad_alloc, so it passes through unchanged.
        if (auto text = decodeText(readFileBytes(location))) {
            return std::move(*text);
        }
    } catch (const std::bad_alloc&) {
    }
    throw ConversionError::cannotRead();
}

AttributedString readRichDocument(const std::filesystem::path& location,
                                  const std::string& extension) {
    // ConversionError is rethrown as it is, so only the readers' other exceptions are recast as
    // cannotRead.
    try {
        return readRich(location, extension);
    } catch (const ConversionError&) {
        throw;
    } catch (const std::exception&) {
        // DocumentError, and allocation failures on hostile sizes.
        throw ConversionError::cannotRead();
    }
}

AttributedString loadDocument(const std::filesystem::path& source, const DocumentOptions& options) {
    const std::string extension = lowercaseExtension(source);
    const Font font = textFont(options);
    // Markdown is tested first, so an extension present in both sets is rendered as Markdown.
    if (markdownExtensions().count(extension) != 0) {
        return renderMarkdown(readPlainText(source), font, false);
    }
    if (documentExtensions().count(extension) != 0) {
        AttributedString text = readRichDocument(source, extension);
        // The document font only where the document names none; a run that names only some
        // of it (bold, a size) keeps that and takes the rest from the document font.
        text.modifyAttributes({0, text.length()}, [&font](TextAttributes& attributes) {
            // For example, a run with size 14 and an empty family keeps 14 and takes the document
            // family. A size of zero or less counts as unset.
            if (!attributes.font) {
                attributes.font = font;
                return;
            }
            if (attributes.font->family.empty()) {
                attributes.font->family = font.family;
            }
            if (attributes.font->size <= 0) {
                attributes.font->size = font.size;
            }
        });
        return text;
    }
    TextAttributes attributes;
    attributes.font = font;
    attributes.foreground = Color::black();
    ParagraphStyle style;
    style.lineSpacing = 2;
    attributes.paragraphStyle = style;
    return AttributedString(readPlainText(source), attributes);
}

std::string documentData(const AttributedString& text, OutputFormat format) {
    // Writer exceptions become cannotWrite, while a format outside the four cases leaves the try
    // normally and ends as formatUnavailable, never as a write failure.
    try {
        switch (format) {
        case OutputFormat::txt:
            return writeText(text);
        case OutputFormat::rtf:
            return writeRtf(text);
        case OutputFormat::docx:
            return writeDocx(text);
        case OutputFormat::html:
            return writeHtml(text);
        default:
            break;
        }
    } catch (const std::exception&) {
        throw ConversionError::cannotWrite();
    }
    throw ConversionError::formatUnavailable(format);
}

} // namespace vrix
