// The launcher badge and the file manager call on a real session bus. Run under
// dbus-run-session; without a session bus those tests are skipped.
#include "app/desktop_services.h"
#include "app_test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <mutex>

namespace vrix {
namespace {

using testing::waitUntil;

// A file manager that only records the ShowItems calls it answers.
class FakeFileManager : public QDBusVirtualObject {
public:
    // An empty description is enough here: the test only needs the bus to route ShowItems calls to
    // handleMessage.
    QString introspect(const QString&) const override { return {}; }
    // Other members return false and get no reply from this object. A ShowItems call is recorded
    // under the lock, because delivery may happen off the test thread, and then answered with an
    // empty reply so the caller's call completes instead of waiting out its timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("ShowItems"))
            return false;
        {
            const std::lock_guard<std::mutex> guard(lock);
            calls.push_back(message.arguments());
        }
        connection.send(message.createReply());
        return true;
    }
    // Returns a copy taken under the lock, so the test thread can poll it while calls may still
    // arrive.
    std::vector<QVariantList> received() const {
        const std::lock_guard<std::mutex> guard(lock);
        return calls;
    }

private:
    mutable std::mutex lock;
    std::vector<QVariantList> calls;
};

class DesktopServicesTest : public ::testing::Test {
protected:
    // Without a connected session bus every test in this fixture is skipped rather than failed.
    void SetUp() override {
        testing::testApplication();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }
};

TEST_F(DesktopServicesTest, RevealAsksTheFileManagerForAllFilesAtOnce) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    const QString path = QStringLiteral("/org/freedesktop/FileManager1");
    // Taking the well-known name would clash with a file manager that already owns it, so the test
    // steps aside.
    if (bus.interface()->isServiceRegistered(service))
        GTEST_SKIP() << "a real file manager is on this bus";
    FakeFileManager fileManager;
    ASSERT_TRUE(bus.registerService(service));
    ASSERT_TRUE(bus.registerVirtualObject(path, &fileManager));

    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("Foto di Roma.jpg"));
    const QString second = folder.filePath(QStringLiteral("b.pdf"));
    SystemDesktopServices services;
    services.revealInFileManager({first, second});
    // revealInFileManager may return before the call reaches the fake, so the test polls
    // received() until something arrives or the limit runs out.
    ASSERT_TRUE(waitUntil([&] { return !fileManager.received().empty(); }, 10000));

    // The first call must carry both files at once, as file URLs in the order given, plus an empty
    // second string.
    const QVariantList arguments = fileManager.received().front();
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[0].toStringList(), (QStringList{QUrl::fromLocalFile(first).toString(),
                                                        QUrl::fromLocalFile(second).toString()}));
    EXPECT_EQ(arguments[1].toString(), QString());
    // Removing the object and the name keeps later tests on the same bus from finding a leftover
    // file manager.
    bus.unregisterObject(path);
    bus.unregisterService(service);
}

TEST_F(DesktopServicesTest, TheBadgeIsTheLauncherEntrySignal) {
    const QString monitorProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    if (monitorProgram.isEmpty())
        GTEST_SKIP() << "dbus-monitor is not installed";
    QProcess monitor;
    // The match rule narrows the monitor's output to LauncherEntry signals.
    monitor.start(monitorProgram,
                  {QStringLiteral("--session"),
                   QStringLiteral("type='signal',interface='com.canonical.Unity.LauncherEntry'")});
    ASSERT_TRUE(monitor.waitForStarted());
    // The monitor prints its own name's signals once it listens.
    ASSERT_TRUE(waitUntil([&] { return monitor.bytesAvailable() > 0; }, 10000));
    // The first output is the monitor's own, so it is thrown away before the badge is set,
    // otherwise it would be read as a badge signal.
    monitor.readAll();

    SystemDesktopServices services;
    QByteArray seen;
    // A signal is in once its header and the end of its properties have been printed: the
    // monitor may hand over a signal's lines in several reads.
    const auto signalsSeen = [&](qsizetype count) {
        // seen keeps growing across polls. For example, after setBadge(3) one read may hold only
        // the header, so the count of "member=Update" is already 1 but no boolean follows
        // "count-visible" yet, and the lambda keeps returning false until a later read adds it.
        seen += monitor.readAll();
        if (seen.count("member=Update") != count)
            return false;
        const QByteArray last = seen.mid(seen.lastIndexOf("member=Update"));
        const qsizetype visible = last.indexOf("\"count-visible\"");
        return visible >= 0 && last.indexOf("boolean", visible) >= 0;
    };
    // A badge of 3 must produce one Update with a count of 3 shown; clearing it with nullopt must
    // produce a second Update that hides the count.
    services.setBadge(3);
    ASSERT_TRUE(waitUntil([&] { return signalsSeen(1); }, 10000));
    services.setBadge(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return signalsSeen(2); }, 10000));
    // Killing and then waiting reaps the process before the QProcess goes out of scope.
    monitor.kill();
    monitor.waitForFinished();

    // Split at the start of the second signal's header line.
    const qsizetype second = seen.lastIndexOf('\n', seen.lastIndexOf("member=Update")) + 1;
    // second is the offset just past the newline before the last header, so shown holds the whole
    // first signal and cleared holds the whole second one.
    const QByteArray shown = seen.left(second);
    const QByteArray cleared = seen.mid(second);
    for (const QByteArray& update : {shown, cleared}) {
        EXPECT_TRUE(update.contains("interface=com.canonical.Unity.LauncherEntry"));
        EXPECT_TRUE(update.contains("string \"application://vrix-converter.desktop\""));
    }
    // simplified folds newlines and indentation into single spaces, so a key and its variant value
    // printed on separate lines can be matched as one string.
    const auto squeezed = [](QByteArray text) { return text.simplified(); };
    EXPECT_TRUE(squeezed(shown).contains("string \"count\" variant int64 3"));
    EXPECT_TRUE(squeezed(shown).contains("string \"count-visible\" variant boolean true"));
    EXPECT_TRUE(squeezed(cleared).contains("string \"count-visible\" variant boolean false"));
}

TEST(DesktopSounds, WithoutASoundServerNothingPlaysAndNothingHangs) {
    testing::testApplication();
    {
        SystemDesktopServices services;
        // Both sounds are requested and the scope ends right away, so reaching SUCCEED shows that
        // neither playing without a sound server nor the destructor's wait for the sound thread
        // blocks.
        services.playSound(SystemSound::complete);
        services.playSound(SystemSound::warning);
    } // the destructor waits for the sound thread
    SUCCEED();
}

} // namespace
} // namespace vrix
