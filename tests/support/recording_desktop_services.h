#pragma once
// Desktop services that only record what the core asked of them, for tests without a desktop.
#include "app/desktop_services.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace vrix::testing {

class RecordingDesktopServices : public DesktopServices {
public:
    void setBadge(std::optional<int> count) override { badges.push_back(count); }
    void revealInFileManager(const QList<QString>& paths) override { reveals.push_back(paths); }
    void openWithDefaultApplication(const QString& path) override { opened.push_back(path); }
    void playSound(SystemSound sound) override { sounds.push_back(sound); }
    bool isApplicationActive() const override { return active; }
    void requestAttention() override { ++attentionRequests; }

    // The badge as the launcher shows it now: nothing before the first call.
    std::optional<int> badge() const { return badges.empty() ? std::nullopt : badges.back(); }

    std::vector<std::optional<int>> badges; // every value set, in order
    std::vector<QList<QString>> reveals;
    std::vector<QString> opened;
    std::vector<SystemSound> sounds;
    int attentionRequests = 0;
    bool active = true;
};

} // namespace vrix::testing
