#pragma once
// The engine's one error type. Its message is what the file list shows for a failed or
// skipped file; it is Italian and translated only when shown.

#include "model/output_format.h"

#include <exception>
#include <string>

namespace vrix {

class ConversionError : public std::exception {
public:
    enum class Kind {
        incompatible,      // payload: the compatibility reason
        formatUnavailable, // payload: the format's short name
        skipped,           // payload: the whole message
        noAccess,          // payload: the folder's last path component
        media,             // payload: the whole message
        cannotRead,
        locked,
        cannotWrite,
        noDestination,
        nothingToMerge,
        mediaUnreadable,
    };

    static ConversionError incompatible(std::string reason) {
        return {Kind::incompatible, std::move(reason)};
    }
    static ConversionError formatUnavailable(std::string shortFormatName) {
        return {Kind::formatUnavailable, std::move(shortFormatName)};
    }
    static ConversionError formatUnavailable(OutputFormat format) {
        return formatUnavailable(shortName(format));
    }
    static ConversionError skipped(std::string message) {
        return {Kind::skipped, std::move(message)};
    }
    static ConversionError noAccess(std::string folderName) {
        return {Kind::noAccess, std::move(folderName)};
    }
    static ConversionError media(std::string message) { return {Kind::media, std::move(message)}; }
    static ConversionError cannotRead() { return {Kind::cannotRead, {}}; }
    static ConversionError locked() { return {Kind::locked, {}}; }
    static ConversionError cannotWrite() { return {Kind::cannotWrite, {}}; }
    static ConversionError noDestination() { return {Kind::noDestination, {}}; }
    static ConversionError nothingToMerge() { return {Kind::nothingToMerge, {}}; }
    static ConversionError mediaUnreadable() { return {Kind::mediaUnreadable, {}}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& payload() const noexcept { return payload_; }

    // The Italian message shown for this error.
    const std::string& errorDescription() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const ConversionError& other) const {
        return kind_ == other.kind_ && payload_ == other.payload_;
    }

private:
    ConversionError(Kind kind, std::string payload);

    Kind kind_;
    std::string payload_;
    std::string message_;
};

} // namespace vrix
