// Video and audio conversion against the ffmpeg program doing the same work (same codec,
// preset, quality and size). Each run is a child process, so its wall time and peak memory are
// its own; our runs and the peer's alternate, so machine load hits both alike.
//
//   media_bench [corpus-av-folder] [runs] [scenario...]
//
// Scenarios: 720p, m4a, wav, mp3, 4k, gif, hevc (default: all but hevc).

#include "child_run.h"
#include "engine/media_conversion.h"
#include "engine/output_paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vrix;
using vrix::bench::measure;
using vrix::bench::Run;

namespace {

struct Scenario {
    std::string name;
    std::string source;
    FileKind kind;
    OutputFormat format;
    MediaOptions media;
    std::string peerArguments; // between "-i <source>" and the output path
    std::string peerExtension;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // A relative default resolves against the current working directory, not the executable's
    // location.
    const fs::path corpus = argc > 1 ? argv[1] : "../shared/corpus/av"; // beside the checkout
    // A count that does not parse gives atoi's 0, which is raised to 1, so at least one run of
    // each side is always made.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<std::string> wanted;
    // Names that match no scenario are skipped without a message; the order given here doesn't
    // matter, because scenarios run in table order.
    for (int i = 3; i < argc; ++i)
        wanted.emplace_back(argv[i]);
    // hevc is left out of the default list and runs only when named.
    if (wanted.empty())
        wanted = {"720p", "m4a", "wav", "mp3", "4k", "gif"};

    const std::string hd = (corpus / "gen-testsrc2-1080p30-10s-h264-aac.mp4").string();
    const std::string uhd = (corpus / "gen-testsrc2-2160p30-5s-hevc.mov").string();
    const std::string mp3 = (corpus / "gen-sine880-10s-192k.mp3").string();
    // Shared by the 720p and 4k peers so both use one x264 setting.
    const std::string x264 = "-c:v libx264 -preset medium -crf 23";

    // Scenarios given {} keep MediaOptions' defaults; only size or codec is set here.
    MediaOptions p720;
    p720.size = VideoSize::p720;
    MediaOptions p1080;
    p1080.size = VideoSize::p1080;
    MediaOptions hevc;
    hevc.codec = VideoCodec::hevc;
    // peerArguments are later split on single spaces, so no argument in them may contain a space;
    // the gif filter graph is written as one unbroken word for that reason.
    const std::vector<Scenario> scenarios = {
        {"720p", hd, FileKind::video, OutputFormat::mp4, p720,
         "-vf scale=-2:720 " + x264 + " -c:a copy -movflags +faststart", "mp4"},
        {"m4a",
         hd,
         FileKind::video,
         OutputFormat::m4a,
         {},
         "-vn -c:a copy -movflags +faststart",
         "m4a"},
        {"wav", hd, FileKind::video, OutputFormat::wav, {}, "-vn -c:a pcm_s16le", "wav"},
        {"mp3",
         mp3,
         FileKind::audio,
         OutputFormat::m4a,
         {},
         "-vn -c:a aac -b:a 128k -movflags +faststart",
         "m4a"},
        {"4k", uhd, FileKind::video, OutputFormat::mp4, p1080,
         "-vf scale=-2:1080 " + x264 + " -c:a copy -movflags +faststart", "mp4"},
        {"gif",
         hd,
         FileKind::video,
         OutputFormat::animatedGIF,
         {},
         "-t 6 -vf fps=10,scale=480:-1:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]"
         "paletteuse=dither=sierra2_4a",
         "gif"},
        {"hevc", hd, FileKind::video, OutputFormat::mp4, hevc,
         "-c:v libx265 -preset fast -crf 28 -tag:v hvc1 -x265-params log-level=none -c:a copy "
         "-movflags +faststart",
         "mp4"},
    };

    // The process id keeps the folders of benches running at the same time apart.
    const fs::path work =
        fs::temp_directory_path() / ("vrix-media-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::printf("%-6s %10s %10s %7s %12s %12s\n", "case", "ours s", "ffmpeg s", "ratio", "ours MB",
                "ffmpeg MB");
    for (const Scenario& scenario : scenarios) {
        if (std::find(wanted.begin(), wanted.end(), scenario.name) == wanted.end())
            continue;
        // A missing source is reported and skipped; it is not marked FAILED and does not change
        // the exit status.
        if (!fs::exists(scenario.source)) {
            std::printf("%-6s missing %s\n", scenario.name.c_str(), scenario.source.c_str());
            continue;
        }
        ConversionSettings settings;
        settings.media = scenario.media;
        settings.output.destination = DestinationMode::custom;
        settings.output.customFolderPath = work.string();
        // Overwrite lets each repeated run write to the same output name instead of adding another
        // copy.
        settings.output.conflict = ConflictPolicy::overwrite;
        // Run directly (no shell) so the peak memory measured is ffmpeg's own.
        std::vector<std::string> peer = {"ffmpeg", "-nostdin", "-loglevel",    "quiet",
                                         "-y",     "-i",       scenario.source};
        // Splits on single spaces: find gives npos after the last word, the min clamps it to the
        // end, and at then passes size(), which ends the loop. For example, "-vn -c:a copy" gives
        // "-vn", "-c:a" and "copy". Two spaces in a row would give an empty argument.
        for (std::size_t at = 0; at < scenario.peerArguments.size();) {
            const std::size_t space =
                std::min(scenario.peerArguments.find(' ', at), scenario.peerArguments.size());
            peer.push_back(scenario.peerArguments.substr(at, space - at));
            at = space + 1;
        }
        peer.push_back((work / ("peer." + scenario.peerExtension)).string());
        // These pointers point into the strings in peer, so peer must not change size after this
        // point. The closing nullptr is the terminator that execvp requires.
        std::vector<char*> peerArgv;
        for (std::string& argument : peer)
            peerArgv.push_back(argument.data());
        peerArgv.push_back(nullptr);
        std::vector<double> ours, theirs;
        long oursKB = 0, theirsKB = 0;
        bool ok = true;
        // Our run and the peer's run alternate in each round; times are collected per side for the
        // median, and peak memory per side as a maximum.
        for (int i = 0; i < runs; ++i) {
            const Run mine = measure([&] {
                // The exception becomes a false result, and the message goes to stderr.
                try {
                    convertMedia(scenario.source, scenario.kind, scenario.format, settings);
                    return true;
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s: %s\n", scenario.name.c_str(), error.what());
                    return false;
                }
            });
            const Run other = measure([&] {
                // When exec succeeds, this process becomes ffmpeg and never returns here; the
                // false below is reached only when exec fails.
                execvp("ffmpeg", peerArgv.data());
                return false;
            });
            // Failure is sticky: one failed run on either side marks the whole scenario FAILED.
            ok = ok && mine.ok && other.ok;
            ours.push_back(mine.seconds);
            theirs.push_back(other.seconds);
            oursKB = std::max(oursKB, mine.peakKB);
            theirsKB = std::max(theirsKB, other.peakKB);
        }
        // A ratio above 1 means our conversion was slower: 2.0 s against 1.0 s prints 2.00. A zero
        // peer median prints 0 instead of dividing.
        const double a = median(ours), b = median(theirs);
        std::printf("%-6s %10.3f %10.3f %7.2f %12.1f %12.1f%s\n", scenario.name.c_str(), a, b,
                    b > 0 ? a / b : 0, oursKB / 1024.0, theirsKB / 1024.0, ok ? "" : "  FAILED");
        std::fflush(stdout);
    }
    fs::remove_all(work);
    // Returns 0 even when a scenario printed FAILED.
    return 0;
}
