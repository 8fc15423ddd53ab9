// The import folder is the user's alone: made private, checked on every use, and never a
// folder or link that someone else laid out in the shared temporary folder beforehand.
#include "app/import_folder.h"
#include "app_test_support.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace vrix::testing {
namespace {

// Every folder from the private one down to the copy's own: a directory, no link, the
// user's, closed to everyone else.
void expectPrivateChain(const QString& copy) {
    // The walk starts at the copy's folder and climbs three levels; after the test below, that is
    // the copy's own folder, the import folder Dalle Foto, and the vrix-converter folder above it.
    QString folder = QFileInfo(copy).absolutePath();
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(folder.toStdString());
        struct stat info {};
        // lstat does not follow links, so a link anywhere in the chain fails the directory check
        // instead of being judged by its target.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        // Only the permission bits are compared, and only owner read, write and search may be set.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        folder = QFileInfo(folder).absolutePath();
    }
}

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // A null value unsets the variable while an empty but non-null one sets it empty; the old
    // state is read before the change so the destructor can restore it exactly, including when it
    // was unset.
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class ImportFolderTest : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
    // Cleans both places copies can land, so the next test starts with no folders; also called
    // between cases inside a test.
    void TearDown() override {
        // Copies of one test never meet the next one.
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/vrix-converter"))
            .removeRecursively();
        for (const QString& name :
             QDir(QDir::tempPath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden))
            if (name.startsWith(QLatin1String("vrix-converter"))) {
                const QString path = QDir::tempPath() + QLatin1Char('/') + name;
                const QFileInfo info(path);
                // isDir follows links, so the link check keeps a laid-out link's target from being
                // emptied: a link or a file is removed as an entry only.
                if (info.isDir() && !info.isSymLink())
                    QDir(path).removeRecursively();
                else
                    QFile::remove(path);
            }
    }

    // Each call writes a small file in the test's own temporary folder, which is the file the
    // import copies.
    QString source() {
        const QString path = folder.filePath(QStringLiteral("foto.jpg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        return path;
    }

    // The fallback folder name carries the effective user id, under the shared temporary folder.
    QString usualTemporaryFolder() const {
        return QDir::tempPath() + QStringLiteral("/vrix-converter-%1").arg(::geteuid());
    }

    QTemporaryDir folder;
};

TEST_F(ImportFolderTest, CopiesGoToAPrivateFolderInTheRuntimeFolder) {
    const QString copy = copyToImportFolder(source(), std::nullopt, std::nullopt);
    EXPECT_TRUE(copy.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                QStringLiteral("/vrix-converter/Dalle Foto/")));
    // The copy's folder sits one level below the import folder, so each copy gets a folder of its
    // own.
    EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).absolutePath(), importFolderPath());
    EXPECT_TRUE(isPhotoImport(copy));
    expectPrivateChain(copy);
}

TEST_F(ImportFolderTest, AnUnsoundRuntimeFolderIsPassedOverForAPrivateTemporaryFolder) {
    QTemporaryDir open;
    // Group and others may read and search this folder, which makes it unsound as a runtime
    // folder.
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther);
    // Three unusable runtime settings: unset, a relative path, and the folder open to others; each
    // must fall back to the private temporary folder.
    for (const QByteArray& runtime : {QByteArray(), QByteArray("relativo"), open.path().toUtf8()}) {
        SCOPED_TRACE(runtime.toStdString());
        const ScopedVariable variable("XDG_RUNTIME_DIR", runtime);
        const QString copy = copyToImportFolder(source(), std::nullopt, std::nullopt);
        EXPECT_TRUE(copy.startsWith(usualTemporaryFolder() + QStringLiteral("/Dalle Foto/")));
        EXPECT_TRUE(isPhotoImport(copy));
        expectPrivateChain(copy);
    }
    // Nothing may be written into the rejected runtime folder.
    EXPECT_TRUE(QDir(open.path()).isEmpty());
}

// Someone else laid out the usual folder in the shared temporary folder: nothing is written
// into it, and the copy lands in a private folder all the same.
TEST_F(ImportFolderTest, AFolderLaidOutBeforehandIsNeverUsed) {
    // Without a runtime folder the usual temporary folder is the one tried first, which is what
    // these cases lay out.
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", QByteArray());
    QTemporaryDir elsewhere;
    const QString usual = usualTemporaryFolder();
    struct Case {
        const char* name;
        std::function<bool()> layOut;
    };
    std::vector<Case> cases = {
        {"a link to a folder the other user reads",
         [&] { return QFile::link(elsewhere.path(), usual); }},
        {"a folder open to everyone",
         [&] {
             return ::mkdir(QFile::encodeName(usual).constData(), 0700) == 0 &&
                    ::chmod(QFile::encodeName(usual).constData(), 0777) == 0;
         }},
        {"the import folder inside is a link",
         [&] {
             return ::mkdir(QFile::encodeName(usual).constData(), 0700) == 0 &&
                    QFile::link(elsewhere.path(), usual + QStringLiteral("/Dalle Foto"));
         }},
        {"a file", [&] { return QFile(usual).open(QIODevice::WriteOnly); }},
    };
    // Giving a folder to another user needs the superuser, so this case is added only when running
    // as one.
    if (::geteuid() == 0) // only the superuser can give a folder to someone else
        cases.push_back({"a folder of another user", [&] {
                             return ::mkdir(QFile::encodeName(usual).constData(), 0700) == 0 &&
                                    ::chown(QFile::encodeName(usual).constData(), 65534, 65534) ==
                                        0;
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout must exist, or the case would show nothing about how copyToImportFolder
        // treats it.
        ASSERT_TRUE(c.layOut());
        const QString copy = copyToImportFolder(source(), std::nullopt, std::nullopt);
        // The copy must land elsewhere in the temporary folder, with a private chain of its own.
        EXPECT_FALSE(copy.startsWith(usual + QLatin1Char('/')));
        EXPECT_TRUE(copy.startsWith(QDir::tempPath() + QLatin1Char('/')));
        EXPECT_TRUE(copy.contains(QStringLiteral("/Dalle Foto/")));
        EXPECT_TRUE(isPhotoImport(copy));
        expectPrivateChain(copy);
        // elsewhere staying empty shows that no link was followed when writing the copy.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        // Clearing between cases removes the laid-out entry without following links, so the next
        // case can lay out the usual folder afresh.
        TearDown();
    }
}

} // namespace
} // namespace vrix::testing
