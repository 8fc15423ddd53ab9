// vrix-doc-reader: reads one Word 97 document in a process of its own and writes the styled
// text to descriptor 3, so a damaged file can crash or hang only this process.

#include "platform/documents/doc_reader.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    return vrix::serveDocRead(argv[1], vrix::readerAnswerDescriptor);
}
