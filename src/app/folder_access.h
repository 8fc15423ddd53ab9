#pragma once
// The folders the user has allowed the program to write into, kept across launches.
//
// Each folder is remembered as a small bookmark record: its path and its identity (device and
// inode). At launch a bookmark whose folder is gone is dropped, and one whose path now names a
// different folder (moved away and replaced) is renewed for the folder found there. Outside a
// sandbox the list is kept all the same; the interface only offers to edit it when sandboxed.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <optional>

namespace vrix {

class FolderPanel;

struct FolderBookmark {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;

    // The record of an existing folder; nothing when it is not a readable folder.
    static std::optional<FolderBookmark> make(const QString& folder);
    QByteArray encode() const;
    static std::optional<FolderBookmark> decode(const QByteArray& data);

    struct Resolution {
        QString path;
        bool stale = false; // the folder at the path is not the one recorded
    };
    // Nothing when no folder exists at the recorded path any more.
    std::optional<Resolution> resolve() const;
};

class FolderAccess : public QObject {
    Q_OBJECT
public:
    static constexpr const char* storeKey = "sandbox.folderBookmarks";

    // Loads the stored list, drops what no longer resolves, renews stale records and writes
    // the list back. The store and the panel outlive this object.
    FolderAccess(QSettings& store, FolderPanel* panel, QObject* parent = nullptr);

    // The program's one instance; the application creates it at start-up with setShared.
    static FolderAccess* shared();
    static void setShared(FolderAccess* access);

    // True inside a Flatpak or with APP_SANDBOX_CONTAINER_ID set.
    static bool isSandboxed();

    const QList<QString>& folders() const { return folders_; }
    const QList<QByteArray>& bookmarks() const { return bookmarks_; }
    void setPanel(FolderPanel* panel) { panel_ = panel; }

    // True when the location is writable, after asking for a folder when it is not; outside a
    // sandbox it never asks.
    bool ensureAccess(const QString& location, const std::optional<QString>& message = {});
    // Adds a folder (once, by its normalised path) and stores the list.
    void remember(const QString& folder);
    // Lets the user pick several folders to add.
    void chooseFolders();
    // Removes a folder from the list; an unlisted one changes nothing.
    void forget(const QString& folder);

signals:
    void foldersChanged();

private:
    void store();

    QSettings& store_;
    FolderPanel* panel_;
    QList<QString> folders_;
    QList<QByteArray> bookmarks_;
};

} // namespace vrix
