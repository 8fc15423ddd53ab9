#pragma once
// Finds the files shipped with the program (translation tables, legal texts) at run time.
//
// The program's resources are the contents of the source tree's resources/ folder. The build
// copies them to <build>/src/ui/resources beside the executable, and installation puts them in
// <prefix>/share/vrix-converter beside <prefix>/bin. Both places are found relative to the
// running executable, so no build or source path is compiled into the program.

#include <QString>
#include <QStringList>
#include <optional>

namespace vrix {

class ResourceLocator {
public:
    // Searches the given folders in order.
    explicit ResourceLocator(QStringList directories);

    // The folders of the running program: <exe dir>/resources, then
    // <exe dir>/../share/vrix-converter. Built once.
    static const ResourceLocator& application();
    static QStringList directoriesBeside(const QString& executableDirectory);

    // The first regular file at the relative path (e.g. "lingue/en.json") in the folders,
    // or nothing.
    std::optional<QString> find(const QString& relativePath) const;

    const QStringList& directories() const { return directories_; }

private:
    QStringList directories_;
};

} // namespace vrix
