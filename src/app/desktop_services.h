#pragma once
// The desktop around the window: the launcher badge, the file manager, sounds, opening files
// and the attention request. The core calls them through this interface so tests can record
// them; SystemDesktopServices is the real one.
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vrix {

enum class SystemSound {
    complete, // a batch ended without errors
    warning,  // a batch ended with errors
};

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // The number on the launcher icon; nothing shows it when count is empty.
    virtual void setBadge(std::optional<int> count) = 0;
    // Shows the files selected in the file manager, all in one window when it can.
    virtual void revealInFileManager(const QList<QString>& paths) = 0;
    // Opens the file with the user's default application.
    virtual void openWithDefaultApplication(const QString& path) = 0;
    virtual void playSound(SystemSound sound) = 0;
    virtual bool isApplicationActive() const = 0;
    // Asks the desktop to draw the user's attention to the main window.
    virtual void requestAttention() = 0;
};

// The launcher badge over the Unity launcher-entry D-Bus signal, the file manager's ShowItems
// call (or the folder opened when no file manager answers), the freedesktop sound theme
// through libcanberra, and QDesktopServices. The attention request is the interface's:
// it installs a handler with setAttentionHandler.
class SystemDesktopServices : public DesktopServices {
public:
    SystemDesktopServices();
    ~SystemDesktopServices() override;
    void setBadge(std::optional<int> count) override;
    void revealInFileManager(const QList<QString>& paths) override;
    void openWithDefaultApplication(const QString& path) override;
    void playSound(SystemSound sound) override;
    bool isApplicationActive() const override;
    void requestAttention() override;
    void setAttentionHandler(std::function<void()> handler) { attention_ = std::move(handler); }
    // The quit: sounds not started yet are dropped; true when the one playing, if any, ended
    // before the deadline. A sound server that never answers must not hold the process.
    bool waitForSounds(QDeadlineTimer deadline);

private:
    struct Sounds;
    std::unique_ptr<Sounds> sounds_;
    std::function<void()> attention_;
};

// Tests: plays a sound in place of libcanberra, on the sound thread (nullptr: libcanberra).
using SoundPlayer = void (*)(const char* eventId);
void setSoundPlayerForTesting(SoundPlayer player);

} // namespace vrix
