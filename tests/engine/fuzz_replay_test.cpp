// The fuzzers' seeds and past findings for the readers of outside files, replayed in the
// normal build.
#include "fuzz/entries/document_write.h"
#include "fuzz/entries/docx_odt.h"
#include "fuzz/entries/html.h"
#include "fuzz/entries/image_load.h"
#include "fuzz/entries/markdown.h"
#include "fuzz/entries/pdf_open.h"
#include "fuzz/entries/plain_text.h"
#include "fuzz/entries/rtf.h"
#include "fuzz/entries/webarchive.h"
#include "fuzz/replay.h"

namespace vrix::fuzz {

// Each test passes replay a corpus name and the fuzz entry for the same reader, so adding a reader
// means adding one more such pair.
TEST(FuzzReplay, ImageLoad) {
    replay("image_load", fuzzImageLoad);
}
TEST(FuzzReplay, PdfOpen) {
    replay("pdf_open", fuzzPdfOpen);
}
TEST(FuzzReplay, Rtf) {
    replay("rtf", fuzzRtf);
}
TEST(FuzzReplay, DocxOdt) {
    replay("docx_odt", fuzzDocxOdt);
}
TEST(FuzzReplay, Html) {
    replay("html", fuzzHtml);
}
TEST(FuzzReplay, WebArchive) {
    replay("webarchive", fuzzWebArchive);
}
TEST(FuzzReplay, PlainText) {
    replay("plain_text", fuzzPlainText);
}
TEST(FuzzReplay, Markdown) {
    replay("markdown", fuzzMarkdown);
}
// The document writing entry is replayed here alongside the readers.
TEST(FuzzReplay, DocumentWrite) {
    replay("document_write", fuzzDocumentWrite);
}

} // namespace vrix::fuzz
