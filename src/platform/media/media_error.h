#pragma once
// The one error of the audio and video layer. The engine turns it into its own error type.

#include <stdexcept>
#include <string>

namespace vrix::media {

class MediaError : public std::runtime_error {
public:
    enum class Kind {
        unreadable,  // the source cannot be opened or decoded
        failed,      // anything else; the message is the Italian text shown to the user
        cannotWrite, // the output file cannot be created or written
    };

    MediaError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    static MediaError unreadable() { return {Kind::unreadable, "unreadable media"}; }
    static MediaError failed(const std::string& message) { return {Kind::failed, message}; }
    static MediaError cannotWrite() { return {Kind::cannotWrite, "cannot write media"}; }

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The Italian texts of failed(): the user sees them in the file list.
namespace message {
inline constexpr const char* noAudioInVideo = "Il video non contiene audio";
inline constexpr const char* noVideo = "Il file non contiene video";
inline constexpr const char* damaged = "Il file è danneggiato o incompleto";
inline constexpr const char* frameTooLarge = "Le dimensioni del video non sono supportate";
inline constexpr const char* trimPastEnd = "L'inizio del taglio è oltre la fine del file";
inline constexpr const char* trimReversed = "La fine del taglio precede l'inizio";
inline constexpr const char* gifTooLarge =
    "La GIF richiesta è troppo grande: riduci durata, fotogrammi al secondo o larghezza";
inline constexpr const char* encoderMissing = "Codificatore non disponibile";
inline constexpr const char* conversionFailed = "Conversione audio/video non riuscita";
} // namespace message

} // namespace vrix::media
