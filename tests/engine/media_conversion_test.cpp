/*
 * Tests for convertMedia, the engine's single-file media converter. Each test builds small sources
 * with the ffmpeg program, runs a conversion with the fixture's ConversionSettings, and reads the
 * result back through the libavformat probe. The tests cover output container, codec, size,
 * trimming, GIF options, rotation, naming and collision handling, concurrent runs, error kinds,
 * cancellation, and a quiet stderr. The shared PathReservations registry is cleared before every
 * test, and most tests also check that no stray files are left in the temporary folder.
 */
#include "engine/conversion_error.h"
#include "engine/media_conversion.h"
#include "engine/media_fixtures.h"
#include "engine/output_paths.h"
#include "platform/lifetime/stop_signal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace vrix {
namespace {

namespace fs = std::filesystem;
using testing::patternArguments;
using testing::probe;
using testing::quoted;
using testing::runFFmpeg;

// Fixture that owns a fresh temporary folder and a default ConversionSettings, which each test
// adjusts before converting.
class MediaConversion : public ::testing::Test {
protected:
    // PathReservations is process-wide, so names reserved by an earlier test would otherwise push
    // this test's outputs to "clip 2" and similar names.
    void SetUp() override { PathReservations::shared().clear(); }

    // A 320x240, 15 fps test pattern of `seconds`, with a stereo AAC tone unless told otherwise.
    fs::path makeClip(const std::string& name, double seconds = 2.0, bool audio = true,
                      const std::string& extra = "") {
        const fs::path path = folder.path() / name;
        // A failed generation is recorded, not fatal, so the path is still returned and the later
        // probe or conversion fails visibly.
        EXPECT_TRUE(runFFmpeg(patternArguments("320x240", seconds, audio, extra) + quoted(path)));
        return path;
    }

    // A stereo 880 Hz sine at 44.1 kHz. The codec argument is an ffmpeg encoder name, and the file
    // extension chooses the container.
    fs::path makeTone(const std::string& name, const std::string& codec, double seconds = 1.5) {
        const fs::path path = folder.path() / name;
        EXPECT_TRUE(runFFmpeg(
            "-f lavfi -i sine=frequency=880:sample_rate=44100:duration=" + std::to_string(seconds) +
            " -ac 2 -c:a " + codec + " " + quoted(path)));
        return path;
    }

    // Expects exactly one output and returns it, or an empty path when there is none, so callers
    // can probe the result without checking.
    fs::path convert(const fs::path& source, FileKind kind, OutputFormat format) {
        const auto outputs = convertMedia(source, kind, format, settings);
        EXPECT_EQ(outputs.size(), 1u);
        return outputs.empty() ? fs::path() : outputs.front();
    }

    // Runs a conversion that must throw ConversionError and returns the caught error. If nothing
    // is thrown, the test is failed and cannotRead is returned only so the caller still has a
    // value to inspect.
    ConversionError failure(const fs::path& source, FileKind kind, OutputFormat format) {
        try {
            convertMedia(source, kind, format, settings);
        } catch (const ConversionError& error) {
            return error;
        }
        ADD_FAILURE() << "no error for " << source;
        return ConversionError::cannotRead();
    }

    // Every regular file below the test folder except the given sources.
    std::vector<std::string> filesBesides(std::initializer_list<fs::path> sources) const {
        std::vector<std::string> found;
        // The walk is recursive but keeps only regular files, so an empty output subfolder does
        // not count. Paths are reported relative to the test folder.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file() &&
                std::find(sources.begin(), sources.end(), entry.path()) == sources.end())
                found.push_back(entry.path().lexically_relative(folder.path()).string());
        return found;
    }

    testing::TempFolder folder;
    ConversionSettings settings;
};

// Bytes 8 to 11 of an MP4-family file are the major brand of the leading ftyp box. Anything
// shorter than 12 bytes yields an empty string.
std::string brand(const fs::path& path) {
    const std::string bytes = testing::readAll(path);
    return bytes.size() >= 12 ? bytes.substr(8, 4) : std::string();
}

// One expected outcome per target. An empty string means the stream or property must be absent or
// is not checked.
struct TargetCase {
    OutputFormat format;
    VideoCodec codec;
    bool removeAudio;
    std::string brand; // MP4-family files only
    std::string demuxer;
    std::string videoCodec;
    std::string videoTag;
    std::string audioCodec;
};

// Converts one 2-second H.264+AAC Matroska clip to every target in turn and checks the container,
// brand, stream layout, size and duration of each result.
TEST_F(MediaConversion, ProducesEveryTargetFromAVideo) {
    const fs::path source = makeClip("clip.mkv");
    const std::vector<TargetCase> cases = {
        {OutputFormat::mp4, VideoCodec::h264, false, "isom", "mov,mp4,m4a,3gp,3g2,mj2", "h264",
         "avc1", "aac"},
        {OutputFormat::mp4, VideoCodec::hevc, false, "isom", "mov,mp4,m4a,3gp,3g2,mj2", "hevc",
         "hvc1", "aac"},
        {OutputFormat::mov, VideoCodec::h264, false, "qt  ", "mov,mp4,m4a,3gp,3g2,mj2", "h264",
         "avc1", "aac"},
        {OutputFormat::mov, VideoCodec::hevc, false, "qt  ", "mov,mp4,m4a,3gp,3g2,mj2", "hevc",
         "hvc1", "aac"},
        {OutputFormat::mp4, VideoCodec::h264, true, "isom", "mov,mp4,m4a,3gp,3g2,mj2", "h264",
         "avc1", ""},
        {OutputFormat::animatedGIF, VideoCodec::h264, false, "", "gif", "gif", "", ""},
        {OutputFormat::m4a, VideoCodec::h264, false, "M4A ", "mov,mp4,m4a,3gp,3g2,mj2", "", "",
         "aac"},
        {OutputFormat::wav, VideoCodec::h264, false, "", "wav", "", "", "pcm_s16le"},
        {OutputFormat::aiff, VideoCodec::h264, false, "", "aiff", "", "", "pcm_s16be"},
    };
    for (const TargetCase& target : cases) {
        SCOPED_TRACE(std::string(rawValue(target.format)) + " " +
                     std::string(rawValue(target.codec)) + (target.removeAudio ? " mute" : ""));
        // Settings persist across iterations, so each case sets both codec and removeAudio
        // explicitly.
        settings.media.codec = target.codec;
        settings.media.removeAudio = target.removeAudio;
        // The default destination puts the output beside the source, with the target's own
        // extension.
        const fs::path output = convert(source, FileKind::video, target.format);
        EXPECT_EQ(output.parent_path(), folder.path());
        EXPECT_EQ(output.extension().string(), "." + std::string(fileExtension(target.format)));
        const auto facts = probe(output);
        ASSERT_TRUE(facts.opened);
        EXPECT_EQ(facts.format, target.demuxer);
        if (!target.brand.empty()) {
            EXPECT_EQ(brand(output), target.brand);
            // Index first, so players and browsers start before the whole file has arrived.
            const std::string bytes = testing::readAll(output);
            // If either box is missing, find returns npos and the comparison fails, so this also
            // checks that both boxes exist.
            EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
        }
        EXPECT_EQ(facts.videoCodec, target.videoCodec);
        EXPECT_EQ(facts.audioCodec, target.audioCodec);
        if (!target.videoCodec.empty()) {
            EXPECT_EQ(facts.width, 320);
            EXPECT_EQ(facts.height, 240);
        }
        if (!target.videoTag.empty()) {
            EXPECT_EQ(facts.videoTag, target.videoTag);
        }
        // The source tone is 48 kHz stereo, so these values show the rate and layout are
        // preserved.
        if (!target.audioCodec.empty()) {
            EXPECT_EQ(facts.sampleRate, 48000);
            EXPECT_EQ(facts.channels, 2);
        }
        EXPECT_NEAR(facts.duration, 2.0, 0.1);
        // Removing each output keeps the next case from getting a " 2" name and lets the final
        // check expect only the source.
        fs::remove(output);
    }
    EXPECT_EQ(testing::names(folder.path()), std::vector<std::string>{"clip.mkv"});
}

// Audio-only sources, one lossy and one PCM, go to each audio target. The 44.1 kHz stereo layout
// and the 1.5 s length must survive.
TEST_F(MediaConversion, ConvertsAudioSources) {
    const fs::path mp3 = makeTone("tone.mp3", "libmp3lame");
    const fs::path wav = makeTone("tone.wav", "pcm_s16le");
    const struct {
        fs::path source;
        OutputFormat format;
        std::string codec;
    } cases[] = {
        {mp3, OutputFormat::m4a, "aac"},
        {mp3, OutputFormat::wav, "pcm_s16le"},
        {wav, OutputFormat::aiff, "pcm_s16be"},
        {wav, OutputFormat::m4a, "aac"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.source.filename().string() + " to " + item.codec);
        const auto facts = probe(convert(item.source, FileKind::audio, item.format));
        EXPECT_EQ(facts.audioCodec, item.codec);
        EXPECT_EQ(facts.videoCodec, "");
        EXPECT_EQ(facts.sampleRate, 44100);
        EXPECT_EQ(facts.channels, 2);
        EXPECT_NEAR(facts.duration, 1.5, 0.06);
    }
}

TEST_F(MediaConversion, ScalesDownToTheChosenLinesNeverUpAndKeepsSidesEven) {
    // Odd sides need a codec that stores them: FFV1 in Matroska.
    const fs::path source = folder.path() / "wide.mkv";
    ASSERT_TRUE(runFFmpeg("-f lavfi -i testsrc2=size=961x541:rate=10:duration=0.5 -c:v ffv1 " +
                          quoted(source)));
    // From 961x541, odd sides are rounded down to even, giving 960x540. Targets at or above 540
    // lines never upscale. For p480, 960*480/540 ≈ 853.3, which is rounded down to the even 852.
    const struct {
        VideoSize size;
        int width;
        int height;
    } cases[] = {
        {VideoSize::original, 960, 540}, {VideoSize::uhd, 960, 540},  {VideoSize::p1080, 960, 540},
        {VideoSize::p720, 960, 540},     {VideoSize::p540, 960, 540}, {VideoSize::p480, 852, 480},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(rawValue(item.size)));
        settings.media.size = item.size;
        const fs::path output = convert(source, FileKind::video, OutputFormat::mp4);
        const auto facts = probe(output);
        EXPECT_EQ(facts.width, item.width);
        EXPECT_EQ(facts.height, item.height);
        // 0.5 s at 10 fps means 5 frames, so scaling must neither drop nor add frames.
        EXPECT_EQ(facts.videoFrames, 5);
        fs::remove(output);
    }
}

// Trims [0.5, 1.5) of a 2 s clip at 15 fps, which yields 1.0 s and exactly 15 frames, with the AAC
// track kept.
TEST_F(MediaConversion, TrimsVideoAndAudio) {
    const fs::path clip = makeClip("clip.mp4");
    settings.media.trimStart = 0.5;
    settings.media.trimEnd = 1.5;
    const auto video = probe(convert(clip, FileKind::video, OutputFormat::mov));
    EXPECT_NEAR(video.duration, 1.0, 0.1);
    EXPECT_EQ(video.videoFrames, 15);
    EXPECT_EQ(video.audioCodec, "aac");

    // Sample-exact on PCM, with "to the end" when the end is 0.
    const fs::path tone = makeTone("tone.wav", "pcm_s16le");
    settings.media.trimStart = 0.25;
    settings.media.trimEnd = 0.0;
    // 1.5 s tone from 0.25 s to the end gives 1.25 s. The tight 1 ms tolerance requires a
    // sample-exact cut.
    EXPECT_NEAR(probe(convert(tone, FileKind::audio, OutputFormat::aiff)).duration, 1.25, 0.001);
    settings.media.trimStart = 0.0;
    settings.media.trimEnd = 1.0;
    EXPECT_NEAR(probe(convert(tone, FileKind::audio, OutputFormat::wav)).duration, 1.0, 0.001);
}

// Payloads of every packet of the best audio stream, in file order. The result is empty if the
// file cannot be opened or has no audio stream, because no packet then matches the negative index.
std::vector<std::string> audioPackets(const fs::path& path) {
    std::vector<std::string> packets;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return packets;
    avformat_find_stream_info(context, nullptr);
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == audio)
            packets.emplace_back(reinterpret_cast<const char*>(packet->data),
                                 static_cast<std::size_t>(packet->size));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

// Byte-identical AAC packets prove the audio was stream-copied, both for the audio-only M4A and
// for an MP4 whose video is re-encoded at p480.
TEST_F(MediaConversion, CopiesAnAacTrackUnlessItIsTrimmed) {
    const fs::path clip = makeClip("clip.mp4");
    const auto original = audioPackets(clip);
    ASSERT_GT(original.size(), 10u);
    EXPECT_EQ(audioPackets(convert(clip, FileKind::video, OutputFormat::m4a)), original);
    settings.media.size = VideoSize::p480;
    EXPECT_EQ(audioPackets(convert(clip, FileKind::video, OutputFormat::mp4)), original);

    settings.media.trimStart = 0.5;
    const auto trimmed = audioPackets(convert(clip, FileKind::video, OutputFormat::m4a));
    EXPECT_FALSE(trimmed.empty());
    // With a trim, the first packet no longer matches the source's, so the audio was not simply
    // copied from the start.
    EXPECT_NE(trimmed.front(), original.front());
}

// GIF frames start at trimStart and last gifSeconds. At 10 fps for 1 s that gives 10 frames, and
// width 160 keeps 4:3, giving height 120.
TEST_F(MediaConversion, AnimatedGifTakesItsClipFromTheTrimStartAndLoops) {
    const fs::path clip = makeClip("clip.mp4");
    settings.media.trimStart = 0.5;
    settings.media.gifSeconds = 1.0;
    settings.media.gifFPS = 10;
    settings.media.gifWidth = 160;
    const fs::path output = convert(clip, FileKind::video, OutputFormat::animatedGIF);
    EXPECT_EQ(output.filename(), "clip.gif");
    const auto facts = probe(output);
    EXPECT_EQ(facts.videoCodec, "gif");
    EXPECT_EQ(facts.width, 160);
    EXPECT_EQ(facts.height, 120);
    EXPECT_EQ(facts.videoFrames, 10);
    EXPECT_NEAR(facts.duration, 1.0, 0.1);
    // The Netscape extension with a loop count of 0: repeat forever.
    const std::string loopForever("NETSCAPE2.0\x03\x01\x00\x00", 15);
    EXPECT_NE(testing::readAll(output).find(loopForever), std::string::npos);
}

// Zero or negative GIF options and a negative trim start must still produce a GIF. Here that is
// 16x12, still 4:3, with a single frame.
TEST_F(MediaConversion, HandEditedGifOptionsAreBroughtIntoRange) {
    const fs::path clip = makeClip("clip.mp4", 1.0, false);
    settings.media.gifWidth = 0;
    settings.media.gifFPS = -4;
    settings.media.gifSeconds = -1.0;
    settings.media.trimStart = -3.0;
    const auto facts = probe(convert(clip, FileKind::video, OutputFormat::animatedGIF));
    EXPECT_EQ(facts.width, 16);
    EXPECT_EQ(facts.height, 12);
    EXPECT_EQ(facts.videoFrames, 1);
}

// A 90° display matrix is carried over as metadata on video outputs, but the GIF has the rotation
// applied to its pixels.
TEST_F(MediaConversion, KeepsRotationOnVideoAndAppliesItToGif) {
    const fs::path plain = makeClip("plain.mp4", 1.0);
    const fs::path rotated = folder.path() / "portrait.mp4";
    ASSERT_TRUE(testing::remuxWithRotation(plain, rotated, 90));
    ASSERT_EQ(probe(rotated).rotation, 90);

    settings.media.size = VideoSize::p480;
    const auto video = probe(convert(rotated, FileKind::video, OutputFormat::mp4));
    EXPECT_EQ(video.rotation, 90);
    // The coded frame stays 320x240; p480 does not enlarge its 240 lines.
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);

    const auto gif = probe(convert(rotated, FileKind::video, OutputFormat::animatedGIF));
    EXPECT_EQ(gif.width, 240);
    EXPECT_EQ(gif.height, 320);
}

// Checks suffix, subfolder destination, numbered names on collision, the skip policy, and
// protection of the source under overwrite.
TEST_F(MediaConversion, NamesAndPlacesTheOutputLikeEveryConverter) {
    const fs::path source = makeClip("holiday.m4a", 1.0, true, "-vn");
    settings.output.suffix = "-web";
    settings.output.destination = DestinationMode::subfolder;
    settings.output.subfolderName = "Out";
    const fs::path subfolder = folder.path() / "Out";
    EXPECT_EQ(convert(source, FileKind::audio, OutputFormat::m4a), subfolder / "holiday-web.m4a");
    // The first output now exists, so the same request is numbered " 2".
    EXPECT_EQ(convert(source, FileKind::audio, OutputFormat::m4a), subfolder / "holiday-web 2.m4a");
    settings.output.conflict = ConflictPolicy::skip;
    // Under skip, an existing target raises a skipped error instead of writing anything.
    EXPECT_EQ(failure(source, FileKind::audio, OutputFormat::m4a).kind(),
              ConversionError::Kind::skipped);

    // Beside itself with the same name, the source is never the output.
    settings.output = OutputOptions{};
    settings.output.conflict = ConflictPolicy::overwrite;
    const std::string before = testing::readAll(source);
    // With default options and the same extension, the target would be the source itself, so even
    // overwrite falls back to a numbered name and leaves the source bytes untouched.
    EXPECT_EQ(convert(source, FileKind::audio, OutputFormat::m4a), folder.path() / "holiday 2.m4a");
    EXPECT_EQ(testing::readAll(source), before);
    // The skipped attempt added nothing to the subfolder.
    EXPECT_EQ(testing::names(subfolder),
              (std::vector<std::string>{"holiday-web 2.m4a", "holiday-web.m4a"}));
}

// Four conversions of the same clip run in parallel threads. The two MOV targets must receive
// distinct names, "clip.mov" and "clip 2.mov".
TEST_F(MediaConversion, ConversionsRunSideBySide) {
    // A batch converts several files at once: each gets its own name and a whole output.
    const fs::path clip = makeClip("clip.mp4", 1.0);
    std::vector<std::future<fs::path>> running;
    for (const OutputFormat format :
         {OutputFormat::mov, OutputFormat::mov, OutputFormat::m4a, OutputFormat::animatedGIF}) {
        // All tasks read the fixture's settings, which are not changed while they run.
        running.push_back(std::async(std::launch::async, [this, clip, format] {
            return convertMedia(clip, FileKind::video, format, settings).front();
        }));
    }
    std::vector<std::string> outputs;
    for (auto& conversion : running) {
        const fs::path output = conversion.get();
        EXPECT_TRUE(probe(output).opened) << output;
        outputs.push_back(output.filename().string());
    }
    // Completion order decides which MOV gets the plain name, so the names are sorted before
    // comparing.
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs,
              (std::vector<std::string>{"clip 2.mov", "clip.gif", "clip.m4a", "clip.mov"}));
}

// Each missing stream or impossible trim must produce a media error with its exact description
// text, and must leave no output behind.
TEST_F(MediaConversion, ReportsWhatTheSourceLacks) {
    const fs::path silent = makeClip("silent.mp4", 1.0, false);
    const ConversionError noAudio = failure(silent, FileKind::video, OutputFormat::m4a);
    EXPECT_EQ(noAudio.kind(), ConversionError::Kind::media);
    EXPECT_EQ(noAudio.errorDescription(), "Il video non contiene audio");

    const fs::path tone = makeTone("tone.wav", "pcm_s16le");
    EXPECT_EQ(failure(tone, FileKind::audio, OutputFormat::mp4).errorDescription(),
              "Il file non contiene video");

    // The tone lasts 1.5 s, so a start at 5 s lies past the end.
    settings.media.trimStart = 5.0;
    EXPECT_EQ(failure(tone, FileKind::audio, OutputFormat::wav).errorDescription(),
              "L'inizio del taglio è oltre la fine del file");
    settings.media.trimStart = 1.0;
    settings.media.trimEnd = 0.5;
    EXPECT_EQ(failure(tone, FileKind::audio, OutputFormat::wav).errorDescription(),
              "La fine del taglio precede l'inizio");
    EXPECT_TRUE(filesBesides({silent, tone}).empty());
}

// A canonical 44-byte PCM WAV header, with RIFF size 36+data, a 16-byte fmt chunk, 2 channels,
// 44100 Hz, byte rate 44100*4, block align 4 and 16 bits, followed by 4000 filler bytes. Only the
// format tag varies.
std::string wavHeaderWithFormatTag(unsigned tag) {
    // Encodes value as `bytes` little-endian bytes, as the RIFF fields require.
    auto le = [](unsigned value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        return out;
    };
    const std::string data(4000, '\x11');
    return "RIFF" + le(36 + static_cast<unsigned>(data.size()), 4) + "WAVE" + "fmt " + le(16, 4) +
           le(tag, 2) + le(2, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" +
           le(static_cast<unsigned>(data.size()), 4) + data;
}

// Unreadable, truncated, empty, unsupported and oversized sources must all fail with a media error
// kind and leave no file in the folder or its output subfolder.
TEST_F(MediaConversion, BadSourcesFailWithoutLeavingAnything) {
    settings.output.destination = DestinationMode::subfolder;
    std::vector<fs::path> sources;

    // The .mp4 extension does not make it a video, so detection must not trust the name.
    const fs::path text = folder.path() / "notes.mp4";
    testing::writeAll(text, "This is not a video, only a few words of text.\n");
    // Without faststart the index sits at the end, so a cut file has none.
    const fs::path cutIndex = makeClip("cut-index.mp4");
    // Halving the file drops the trailing moov index.
    fs::resize_file(cutIndex, fs::file_size(cutIndex) / 2);
    // With faststart the index survives and the samples end early.
    const fs::path cutData = makeClip("cut-data.mp4", 2.0, true, "-movflags +faststart");
    fs::resize_file(cutData, fs::file_size(cutData) * 6 / 10);
    // A container with a video stream but zero frames.
    const fs::path empty = folder.path() / "empty.mp4";
    ASSERT_TRUE(
        runFFmpeg("-f lavfi -i testsrc2=size=64x64 -frames:v 0 -c:v libx264 " + quoted(empty)));
    const fs::path unknownCodec = folder.path() / "strange.wav";
    testing::writeAll(unknownCodec, wavHeaderWithFormatTag(0x7777));
    const fs::path huge = folder.path() / "huge.mp4";
    // A YUV4MPEG header declaring 100000x100000 frames under a .mp4 name, followed by far fewer
    // bytes than one such frame needs.
    testing::writeAll(huge, "YUV4MPEG2 W100000 H100000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" +
                                std::string(100000, '\x80'));
    // A well-formed header at 16000x16000 with a truncated frame, sent to the GIF path.
    const fs::path hugeButValid = folder.path() / "large.y4m";
    testing::writeAll(hugeButValid, "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" +
                                        std::string(1000, '\x80'));

    const struct {
        fs::path source;
        FileKind kind;
        OutputFormat format;
    } cases[] = {
        {text, FileKind::video, OutputFormat::mp4},
        {cutIndex, FileKind::video, OutputFormat::mp4},
        {cutData, FileKind::video, OutputFormat::mp4},
        {cutData, FileKind::video, OutputFormat::wav},
        {empty, FileKind::video, OutputFormat::mov},
        {empty, FileKind::video, OutputFormat::animatedGIF},
        {unknownCodec, FileKind::audio, OutputFormat::m4a},
        {huge, FileKind::video, OutputFormat::mp4},
        {hugeButValid, FileKind::video, OutputFormat::animatedGIF},
    };
    // Either media kind is accepted here, because how each damaged file fails is not fixed.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.source.filename().string() + " to " + std::string(rawValue(item.format)));
        const auto kind = failure(item.source, item.kind, item.format).kind();
        EXPECT_TRUE(kind == ConversionError::Kind::mediaUnreadable ||
                    kind == ConversionError::Kind::media)
            << static_cast<int>(kind);
    }
    // These two sources must be classed specifically as unreadable rather than as generic media
    // failures.
    EXPECT_EQ(failure(text, FileKind::video, OutputFormat::mp4).kind(),
              ConversionError::Kind::mediaUnreadable);
    EXPECT_EQ(failure(unknownCodec, FileKind::audio, OutputFormat::wav).kind(),
              ConversionError::Kind::mediaUnreadable);
    // Recursive, so a half-written file left in the output subfolder would also be caught.
    EXPECT_TRUE(
        filesBesides({text, cutIndex, cutData, empty, unknownCodec, huge, hugeButValid}).empty());
}

// A quit while a long clip is written: the conversion ends at its next packet with WorkStopped,
// and neither the hidden file it was writing nor an output is left. Both encoders hold frames of
// their look-ahead when the quit lands; closing them undrained must free what we own (a leak check
// run sees it).
TEST_F(MediaConversion, AQuitStopsTheClipMidwayAndLeavesNothing) {
    // Runs once per video encoder, since each holds frames of its own look-ahead when stopped.
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        SCOPED_TRACE(static_cast<int>(codec));
        // 120 s is long enough that the quit lands mid-encode. The ffmpeg run overwrites the file
        // on the second pass.
        const fs::path source = makeClip("lungo.mp4", 120.0);
        settings.media.codec = codec;
        std::atomic<bool> over{false};
        // Polls the folder every 2 ms for any file other than the source that exceeds 64 KiB, then
        // raises the process-wide stop.
        std::thread quitter([&] {
            // Raised once encoded frames reach the hidden file (past the header): the encoder
            // then holds the frames of its look-ahead.
            while (!over) {
                std::error_code error;
                // Errors such as a file vanishing mid-scan are ignored, and the next poll retries.
                for (fs::directory_iterator entry(folder.path(), error), end;
                     !error && entry != end; entry.increment(error))
                    if (entry->path() != source &&
                        fs::file_size(entry->path(), error) > 64 * 1024 && !error) {
                        requestStop();
                        return;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        // If the conversion ends before the threshold is reached, no stop is raised and the
        // expectation fails.
        EXPECT_THROW(convertMedia(source, FileKind::video, OutputFormat::mp4, settings),
                     WorkStopped);
        // Ends the polling loop in case the stop was never requested, so join cannot hang.
        over = true;
        quitter.join();
        // The stop flag is global; without resetting it, the next iteration and later tests would
        // stop at once.
        clearStopForTesting();
        EXPECT_EQ(filesBesides({source}), std::vector<std::string>());
    }
}

// Redirects file descriptor 2 to a file while converting an HEVC clip, a damaged clip and a text
// file, then requires that nothing was written there.
TEST_F(MediaConversion, KeepsFFmpegAndTheEncodersOffTheTerminal) {
    const fs::path clip = makeClip("clip.mp4", 1.0);
    // Garbage in the middle of the samples: the decoder complains about every damaged frame.
    const fs::path damaged = folder.path() / "damaged.mp4";
    std::string bytes = testing::readAll(clip);
    // Overwrites every 7th byte between one third and one half of the file, damaging samples while
    // leaving the header intact.
    for (std::size_t at = bytes.size() / 3; at < bytes.size() / 2; at += 7)
        bytes[at] = static_cast<char>(at * 31);
    testing::writeAll(damaged, bytes);
    const fs::path text = folder.path() / "text.mov";
    testing::writeAll(text, "plain words");

    const fs::path log = folder.path() / "stderr.txt";
    // Flushes buffered stderr output first, so earlier text does not land in the capture file.
    std::fflush(stderr);
    // Keeps a duplicate of the real stderr so it can be restored afterwards.
    const int saved = ::dup(2);
    const int capture = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(capture, 0);
    ::dup2(capture, 2);
    ::close(capture);
    settings.media.codec = VideoCodec::hevc;
    // The damaged or text conversion is expected to throw, which ends the sequence. Only silence
    // matters here.
    try {
        convertMedia(clip, FileKind::video, OutputFormat::mp4, settings);
        settings.media.codec = VideoCodec::h264;
        convertMedia(damaged, FileKind::video, OutputFormat::mov, settings);
        convertMedia(text, FileKind::video, OutputFormat::mp4, settings);
    } catch (const ConversionError&) {
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Any library or encoder log line, even at error level, would make the file non-empty.
    EXPECT_EQ(testing::readAll(log), "");
}

} // namespace
} // namespace vrix
