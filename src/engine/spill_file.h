#pragma once
// An unnamed temporary file for intermediate bytes that would otherwise be held in memory: it is
// removed from its folder as soon as it is made, so it disappears with the object (or the
// process) and never shows up beside the user's files. Pieces are appended from any thread and
// read back by their span.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace vrix {

class SpillFile {
public:
    struct Span {
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };

    // A new empty file in the temporary folder. Throws ConversionError::cannotWrite when none can
    // be made.
    SpillFile();
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Stores the bytes after everything stored so far; any thread, at the same time as other
    // appends and reads. Throws ConversionError::cannotWrite.
    Span append(std::string_view bytes);

    // The bytes of a span handed out by append, or of [0, size()) after writing through a stream.
    // Any thread. Throws ConversionError::cannotWrite when they cannot be read back.
    std::string read(Span span) const;

    // Everything stored: the bytes are dropped and the next append starts at 0 again. Only while
    // no other thread uses the file.
    void clear();

    // Bytes in the file now (appends, or what a stream wrote and flushed).
    std::int64_t size() const;

    // A stdio stream over the same file, for libraries that read or write a FILE: reading starts
    // at the beginning, writing appends. The caller closes it. Nothing when it cannot be made.
    std::FILE* openStream(const char* mode) const;

private:
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::int64_t end_ = 0;
};

} // namespace vrix
