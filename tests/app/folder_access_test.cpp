/*
 * Tests FolderAccess, which keeps a list of folder bookmarks under FolderAccess::storeKey in a
 * QSettings store, and the texts that go with it. Each test gets its own temporary root for
 * folders, a separate temporary INI store, and an ActingFolderPanel. The panel's scripted answer
 * and optional act hook stand in for the user and for disk changes made while the panel is open. A
 * FolderAccess built on the store resolves the stored list, drops entries it cannot use and writes
 * the rest back; remember, forget, chooseFolders and ensureAccess then change the list and persist
 * it. The fixture's SandboxScope makes every fixture test run as if sandboxed, since the panel
 * only ever appears there.
 */
#include "app/access_message.h"
#include "app/folder_access.h"
#include "app_test_support.h"
#include "engine/conversion_error.h"
#include "localization/lingua.h"
#include "localization/resource_locator.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vrix {
namespace {

using testing::ScriptedFolderPanel;

// A panel whose "user" may also change the disk while it is open.
class ActingFolderPanel : public ScriptedFolderPanel {
public:
    // act runs before the scripted answer is returned, so the disk changes as if the user did it
    // while the panel was open, and FolderAccess sees the changed disk once run returns.
    QStringList run(const FolderPanelRequest& request) override {
        if (act)
            act();
        return ScriptedFolderPanel::run(request);
    }
    std::function<void()> act;
};

class FolderAccessTest : public ::testing::Test {
protected:
    // Makes sure the shared test application exists before any test body builds a FolderAccess or
    // loads translations.
    FolderAccessTest() { testing::testApplication(); }

    // The cleaned path is returned so it compares equal to the paths FolderAccess reports; a
    // failed mkpath is recorded as a failure but the test goes on.
    QString makeFolder(const QString& name) const {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return QDir::cleanPath(path);
    }
    // A folder that cannot be bookmarked is reported with its path and gives an empty byte array,
    // so the test continues.
    QByteArray bookmarkOf(const QString& folder) const {
        const auto bookmark = FolderBookmark::make(folder);
        EXPECT_TRUE(bookmark.has_value()) << folder.toStdString();
        return bookmark ? bookmark->encode() : QByteArray();
    }
    // Writes any value under the key unchecked, which is how the malformed cases are fed in.
    void storeRaw(const QVariant& value) { store.setValue(FolderAccess::storeKey, value); }
    void storeBookmarks(const QList<QByteArray>& bookmarks) {
        QVariantList list;
        for (const QByteArray& data : bookmarks)
            list.append(data);
        storeRaw(list);
    }
    QVariant stored() const { return store.value(FolderAccess::storeKey); }
    // Builds the stored form that storeBookmarks writes, a QVariantList of byte arrays, so
    // stored() can be compared with an expected list.
    static QVariantList listOf(const QList<QByteArray>& bookmarks) {
        QVariantList list;
        for (const QByteArray& data : bookmarks)
            list.append(data);
        return list;
    }

    // The panel is only ever shown in a sandbox; the tests of its use run as in one.
    testing::SandboxScope sandbox{true};
    QTemporaryDir root;
    QTemporaryDir storeFolder;
    // The store sits in its own temporary folder, so deleting or replacing folders under root
    // never touches it.
    QSettings store{storeFolder.filePath(QStringLiteral("store.ini")), QSettings::IniFormat};
    ActingFolderPanel panel;
};

TEST_F(FolderAccessTest, LaunchDropsWhatNoLongerResolvesAndWritesTheRestBack) {
    const QString first = makeFolder(QStringLiteral("Uno"));
    const QString second = makeFolder(QStringLiteral("Due"));
    const QString third = makeFolder(QStringLiteral("Tre"));
    const QByteArray a = bookmarkOf(first), b = bookmarkOf(second), c = bookmarkOf(third);
    storeBookmarks({a, b, c});
    // Only the middle folder is deleted, after its bookmark was stored, so its entry can no longer
    // resolve when FolderAccess loads.
    ASSERT_TRUE(QDir(second).removeRecursively());

    // Loading keeps a and c in their stored order and drops b from the list, the bookmarks and the
    // store alike.
    FolderAccess access(store, &panel);
    EXPECT_EQ(access.folders(), (QList<QString>{first, third}));
    EXPECT_EQ(access.bookmarks(), (QList<QByteArray>{a, c}));
    EXPECT_EQ(stored(), QVariant(listOf({a, c})));
}

TEST_F(FolderAccessTest, AReplacedFolderIsRenewedAndAFileInItsPlaceIsDropped) {
    const QString kept = makeFolder(QStringLiteral("Lavori"));
    const QString becameFile = makeFolder(QStringLiteral("Archivio"));
    const QByteArray old = bookmarkOf(kept);
    storeBookmarks({old, bookmarkOf(becameFile)});
    // The folder is moved away and a new one made under its name.
    ASSERT_TRUE(QDir().rename(kept, root.filePath(QStringLiteral("Lavori vecchi"))));
    makeFolder(QStringLiteral("Lavori"));
    ASSERT_TRUE(QDir(becameFile).removeRecursively());
    QFile file(becameFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Before FolderAccess loads, the old bookmark still resolves but is marked stale, which is the
    // case the constructor must renew.
    const auto recorded = FolderBookmark::decode(old);
    ASSERT_TRUE(recorded.has_value());
    ASSERT_TRUE(recorded->resolve().has_value());
    EXPECT_TRUE(recorded->resolve()->stale);

    // The stale entry is kept for the path named kept, but with new bytes whose resolution is no
    // longer stale, and the entry whose folder became a file is dropped; the store holds the
    // renewed list.
    FolderAccess access(store, &panel);
    EXPECT_EQ(access.folders(), QList<QString>{kept});
    ASSERT_EQ(access.bookmarks().size(), 1);
    EXPECT_NE(access.bookmarks().front(), old);
    const auto renewed = FolderBookmark::decode(access.bookmarks().front());
    ASSERT_TRUE(renewed.has_value());
    ASSERT_TRUE(renewed->resolve().has_value());
    EXPECT_FALSE(renewed->resolve()->stale);
    EXPECT_EQ(stored(), QVariant(listOf(access.bookmarks())));
}

TEST_F(FolderAccessTest, GarbageUnderTheKeyGivesAnEmptyListWrittenBack) {
    const QByteArray good = bookmarkOf(makeFolder(QStringLiteral("Buona")));
    // Even the third case, one good bookmark next to a string, gives an empty list: one bad
    // element discards the whole stored value, not just that element.
    const QVariant cases[] = {
        QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
        QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")}),
        QVariant(QVariantList{good, QStringLiteral("b")}), // one element is not bytes
        QVariant(QStringLiteral("garbage")),
        QVariant(42),
        QVariant(QVariantList{QByteArray("not a bookmark"), QByteArray("{\"path\":1}")}),
    };
    for (const QVariant& value : cases) {
        SCOPED_TRACE(value.toString().toStdString());
        // The same store is reused, so each case overwrites the value left by the previous one and
        // the empty list written back.
        storeRaw(value);
        FolderAccess access(store, &panel);
        EXPECT_TRUE(access.folders().isEmpty());
        EXPECT_TRUE(access.bookmarks().isEmpty());
        EXPECT_EQ(stored(), QVariant(QVariantList{}));
    }
}

TEST_F(FolderAccessTest, ListSurvivesARelaunch) {
    const QString folder = makeFolder(QStringLiteral("Scrivania"));
    {
        FolderAccess access(store, &panel);
        access.remember(folder);
    }
    // Syncing writes the INI file, so a second QSettings on the same file reads what remember
    // stored in the first FolderAccess's lifetime.
    store.sync();
    QSettings reopened(store.fileName(), QSettings::IniFormat);
    FolderAccess access(reopened, &panel);
    EXPECT_EQ(access.folders(), QList<QString>{folder});
}

TEST_F(FolderAccessTest, RememberAddsEachFolderOnceWhateverThePathForm) {
    const QString folder = makeFolder(QStringLiteral("Documenti"));
    makeFolder(QStringLiteral("Documenti/Sotto"));
    FolderAccess access(store, &panel);
    int changes = 0;
    QObject::connect(&access, &FolderAccess::foldersChanged, [&] { ++changes; });

    access.remember(folder);
    // This path, the two after it and the plain path all clean to the same folder, so only the
    // first remember adds anything and foldersChanged fires once.
    access.remember(folder + QStringLiteral("/."));
    access.remember(folder + QStringLiteral("/Sotto/.."));
    access.remember(folder + QStringLiteral("/"));
    // A folder that does not exist cannot be bookmarked, so it adds nothing and emits no change.
    access.remember(root.filePath(QStringLiteral("Manca"))); // no such folder: no bookmark
    EXPECT_EQ(access.folders(), QList<QString>{folder});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stored(), QVariant(listOf(access.bookmarks())));
}

TEST_F(FolderAccessTest, AWritableLocationNeedsNoPanel) {
    FolderAccess access(store, &panel);
    // The missing folder counts as writable because its nearest existing folder, root, is
    // writable, so no panel is needed.
    EXPECT_TRUE(access.ensureAccess(root.filePath(QStringLiteral("Zaduravoti"))))
        << "a missing folder under a writable one is as writable as it";
    EXPECT_TRUE(access.ensureAccess(root.path()));
    EXPECT_TRUE(panel.requests.empty());
}

TEST_F(FolderAccessTest, ThePanelOpensAtTheNearestExistingFolderAndNamesIt) {
    const QString base = makeFolder(QStringLiteral("Base"));
    // Neither Lavori nor Zaduravoti exist: the output folder is not writable.
    const QString location = base + QStringLiteral("/Lavori/Zaduravoti");
    FolderAccess access(store, &panel);
    panel.answer = QStringList{base};
    // Lavori appears only while the panel is open, so the panel opens at Base, the nearest folder
    // that existed when ensureAccess was called.
    panel.act = [&] { QDir().mkpath(base + QStringLiteral("/Lavori")); };

    // After the grant, ensureAccess judges the full location, whose nearest existing folder is now
    // Lavori under the granted Base.
    EXPECT_TRUE(access.ensureAccess(location))
        << "the answer is the writability of the location asked for";
    ASSERT_EQ(panel.requests.size(), 1u);
    const FolderPanelRequest& request = panel.requests.front();
    EXPECT_EQ(request.startDirectory, base);
    EXPECT_EQ(request.title, QStringLiteral("Accesso alla cartella"));
    EXPECT_EQ(request.prompt, Lingua::translate("Consenti"));
    // The message names only the last part of the start folder, here Base.
    EXPECT_EQ(request.message, folderAccessMessage(QStringLiteral("Base"), Lingua::shared()));
    EXPECT_FALSE(request.multipleSelection);
    EXPECT_FALSE(request.canCreateFolders);
    EXPECT_TRUE(request.bringToFront);
    EXPECT_EQ(access.folders(), QList<QString>{base});
}

TEST_F(FolderAccessTest, AnUnwritableExistingParentIsWhereThePanelOpens) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write into any folder";
    const QString lavori = makeFolder(QStringLiteral("Lavori"));
    // Lavori exists but is read and search only for the owner, so the nearest existing folder is
    // unwritable and the panel must open there rather than above it.
    QFile::setPermissions(lavori, QFile::ReadOwner | QFile::ExeOwner);
    FolderAccess access(store, &panel);
    panel.answer = QStringList{lavori};
    // The hook restores write permission while the panel is open, which is what lets the location
    // count as writable afterwards.
    panel.act = [&] {
        QFile::setPermissions(lavori, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    EXPECT_TRUE(access.ensureAccess(lavori + QStringLiteral("/Zaduravoti")));
    ASSERT_EQ(panel.requests.size(), 1u);
    EXPECT_EQ(panel.requests.front().startDirectory, lavori);
    EXPECT_TRUE(panel.requests.front().message.contains(QStringLiteral("«Lavori»")));
    EXPECT_EQ(access.folders(), QList<QString>{lavori});
}

TEST_F(FolderAccessTest, CancelOrAnotherFolderLeavesTheLocationUnwritable) {
    const QString base = makeFolder(QStringLiteral("Base"));
    const QString other = makeFolder(QStringLiteral("Altra"));
    const QString location = base + QStringLiteral("/Manca/Zaduravoti");
    FolderAccess access(store, &panel);

    // An empty answer stands for a cancelled panel.
    panel.answer = QStringList{};
    EXPECT_FALSE(access.ensureAccess(location));
    EXPECT_TRUE(access.folders().isEmpty()) << "a cancelled panel remembers nothing";

    // Picking a folder other than the one asked about is still remembered, but it gives no access
    // to the location.
    panel.answer = QStringList{other};
    EXPECT_FALSE(access.ensureAccess(location));
    EXPECT_EQ(access.folders(), QList<QString>{other}) << "the folder picked is remembered";
}

TEST_F(FolderAccessTest, AGivenMessageReplacesTheFolderText) {
    FolderAccess access(store, &panel);
    const QString message = QStringLiteral("Scegli la cartella di destinazione personalizzata.");
    EXPECT_FALSE(access.ensureAccess(root.filePath(QStringLiteral("a/b/c")), message));
    ASSERT_EQ(panel.requests.size(), 1u);
    // The given message is shown translated in place of the text built from the folder's name.
    EXPECT_EQ(panel.requests.front().message, Lingua::translate(message));
}

TEST_F(FolderAccessTest, OutsideASandboxNoPanelOpens) {
    if (!testing::SandboxScope::canLeave())
        GTEST_SKIP() << "the tests run in a Flatpak";
    // Outside a sandbox the panel must stay shut even though an answer is scripted, so a missing
    // location stays unwritable with or without a message.
    const testing::SandboxScope outside(false);
    FolderAccess access(store, &panel);
    panel.answer = QStringList{root.path()};
    const QString missing = root.filePath(QStringLiteral("Manca/Zaduravoti"));
    EXPECT_FALSE(access.ensureAccess(missing));
    EXPECT_FALSE(access.ensureAccess(missing, QStringLiteral("Scegli la cartella.")));
    EXPECT_TRUE(access.ensureAccess(root.path())) << "a writable folder is still writable";
    EXPECT_TRUE(panel.requests.empty());
    EXPECT_TRUE(access.folders().isEmpty());
}

TEST_F(FolderAccessTest, ChooseFoldersRemembersEachPickedFolderInOrder) {
    const QString a = makeFolder(QStringLiteral("A"));
    const QString b = makeFolder(QStringLiteral("B"));
    FolderAccess access(store, &panel);
    // b is picked twice in different forms; the result keeps the order of the first picks and
    // drops the duplicate once its path is cleaned.
    panel.answer = QStringList{b, a, b + QStringLiteral("/.")};
    access.chooseFolders();
    EXPECT_EQ(access.folders(), (QList<QString>{b, a}));
    ASSERT_EQ(panel.requests.size(), 1u);
    const FolderPanelRequest& request = panel.requests.front();
    // Unlike the access panel, this one allows several folders, has no title, no start folder and
    // is not brought to front.
    EXPECT_TRUE(request.multipleSelection);
    EXPECT_TRUE(request.title.isEmpty());
    EXPECT_TRUE(request.startDirectory.isEmpty());
    EXPECT_FALSE(request.bringToFront);
    EXPECT_EQ(request.prompt, Lingua::translate("Consenti"));
}

TEST_F(FolderAccessTest, ForgetRemovesOnlyAListedFolder) {
    const QString a = makeFolder(QStringLiteral("A"));
    const QString b = makeFolder(QStringLiteral("B"));
    FolderAccess access(store, &panel);
    access.remember(a);
    access.remember(b);
    const QList<QByteArray> before = access.bookmarks();

    access.forget(root.filePath(QStringLiteral("Mai vista")));
    // Forget compares paths as given, so neither a folder never listed nor a differently written
    // form of a changes anything.
    access.forget(a + QStringLiteral("/.")); // compared as given, not normalised
    EXPECT_EQ(access.folders(), (QList<QString>{a, b}));

    access.forget(a);
    EXPECT_EQ(access.folders(), QList<QString>{b});
    // Removing a leaves b's bookmark, the last one remembered, both in the list and in the store.
    EXPECT_EQ(access.bookmarks(), QList<QByteArray>{before.back()});
    EXPECT_EQ(stored(), QVariant(listOf({before.back()})));
}

TEST_F(FolderAccessTest, SandboxedWithTheContainerVariable) {
    // The expected answer without the variable depends on whether the tests run in a Flatpak,
    // marked by this file.
    const bool flatpak = QFile::exists(QStringLiteral("/.flatpak-info"));
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_EQ(FolderAccess::isSandboxed(), flatpak);
    // Setting the variable to an empty value still counts as sandboxed; it is unset again so later
    // tests in the process are unaffected.
    qputenv("APP_SANDBOX_CONTAINER_ID", "");
    EXPECT_TRUE(FolderAccess::isSandboxed()) << "any value, even empty";
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}

// A folder's name inside the panel's text stays as it is in every language.
TEST(FolderAccessMessage, KeepsTheFolderNameVerbatim) {
    // The texts come from the source tree's resources, so these expectations follow its English
    // and Italian files.
    const ResourceLocator resources({QStringLiteral(VRIX_SOURCE_DIR "/resources")});
    const Lingua english = Lingua::load(QStringLiteral("en"), resources);
    const Lingua italian = Lingua::load(QStringLiteral("it"), resources);
    const QString name = QStringLiteral("Foto di Roma");
    EXPECT_EQ(folderAccessMessage(name, english),
              QStringLiteral("To save the converted files in “Foto di Roma”, allow access to this "
                             "folder. Your choice will be remembered."));
    EXPECT_EQ(folderAccessMessage(name, italian),
              QStringLiteral("Per salvare i file zaduravoti in «Foto di Roma», consenti l'accesso "
                             "a questa cartella. Verrà ricordato."));
    // Names that look like words of the text, or like its markers.
    EXPECT_TRUE(folderAccessMessage(QStringLiteral("Per"), english)
                    .startsWith(QStringLiteral("To save the converted files in “Per”")));
    EXPECT_TRUE(folderAccessMessage(QStringLiteral("{0} e {1}"), english)
                    .contains(QStringLiteral("“{0} e {1}”")));
}

// A job that may not write: in a sandbox the engine's text sends the user to the granted
// folders; outside one it points at the folder's permissions, in both languages.
TEST(FolderAccessMessage, TheNoAccessErrorSaysWhatHelpsWhereTheProgramRuns) {
    const ResourceLocator resources({QStringLiteral(VRIX_SOURCE_DIR "/resources")});
    const Lingua english = Lingua::load(QStringLiteral("en"), resources);
    const ConversionError error = ConversionError::noAccess("Foto di Roma");
    // Outside a sandbox the message is the Italian source text with the folder name in «»;
    // translatedKeeping gives the English one while keeping the name untouched.
    const QString outside = jobErrorMessage(error, false);
    EXPECT_EQ(outside, QStringLiteral("Nessun permesso per salvare in «Foto di Roma»: controlla i "
                                      "permessi della cartella"));
    EXPECT_EQ(english.translatedKeeping(outside, QStringLiteral("Foto di Roma")),
              QStringLiteral("No permission to save in “Foto di Roma”: check the folder's "
                             "permissions"));
    // In a sandbox the engine's own description is used unchanged.
    EXPECT_EQ(jobErrorMessage(error, true), QString::fromStdString(error.errorDescription()));
    EXPECT_EQ(jobErrorMessage(ConversionError::cannotRead(), false),
              QStringLiteral("Impossibile leggere il file"));
    // A name written like a placeholder is inserted as it stands.
    EXPECT_EQ(jobErrorMessage(ConversionError::noAccess("{0}"), false),
              QStringLiteral("Nessun permesso per salvare in «{0}»: controlla i permessi della "
                             "cartella"));
}

} // namespace
} // namespace vrix
