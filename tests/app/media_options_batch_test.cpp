// The video and audio options reach the output through the model's batch: a trimmed, scaled
// video and a trimmed sound track, from small clips made here with the ffmpeg program.
#include "app_test_support.h"
#include "engine/media_fixtures.h"

#include <QFileInfo>

namespace vrix::testing {
namespace {

using Status = FileItemStatus::Kind;

class MediaOptionsBatchTest : public ::testing::Test, public ModelFixture {
protected:
    // A 4:3 test pattern with a tone, larger than 720p on its short side.
    QString makeClip(const QString& name) {
        const QString path = file(name);
        const QString quotedPath = QLatin1Char('\'') + path + QLatin1Char('\'');
        EXPECT_TRUE(runFFmpeg(patternArguments("1440x1080", 3.0, true) + quotedPath.toStdString()));
        return path;
    }

    Probe convertOnly(const QString& source) {
        add({source});
        convertAndWait();
        const FileItem& item = current->items().front();
        EXPECT_EQ(item.status.kind, Status::done) << item.status.text.toStdString();
        if (item.status.outputs.size() != 1)
            return {};
        return probe(item.status.outputs.front().toStdString());
    }
};

TEST_F(MediaOptionsBatchTest, TrimAndSizeShapeTheVideo) {
    AppModel& model = makeModel();
    model.selectFormat(OutputFormat::mp4);
    ConversionSettings settings = model.settings();
    settings.media.size = VideoSize::p720;
    settings.media.trimStart = 0.5;
    settings.media.trimEnd = 2.0;
    model.setSettings(settings);

    const Probe output = convertOnly(makeClip(QStringLiteral("clip.mov")));
    ASSERT_TRUE(output.opened);
    EXPECT_EQ(output.height, 720);
    EXPECT_EQ(output.width, 960);
    EXPECT_NEAR(output.duration, 1.5, 0.1);
    EXPECT_EQ(output.audioCodec, "aac");
}

TEST_F(MediaOptionsBatchTest, TrimShortensTheSoundTrack) {
    AppModel& model = makeModel();
    model.selectFormat(OutputFormat::wav);
    ConversionSettings settings = model.settings();
    settings.media.trimStart = 1.0;
    settings.media.trimEnd = 0; // to the end
    model.setSettings(settings);

    const Probe output = convertOnly(makeClip(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(output.opened);
    EXPECT_TRUE(output.videoCodec.empty());
    EXPECT_NEAR(output.duration, 2.0, 0.05);
}

} // namespace
} // namespace vrix::testing
