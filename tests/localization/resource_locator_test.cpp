/*
 * Tests where resources are looked for. directoriesBeside maps a program folder to a resources
 * folder inside it and to share/vrix-converter beside its parent, and gives nothing for an empty
 * path. find tries its folders in the given order.
 */
#include "localization/resource_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vrix {
namespace {

TEST(ResourceLocator, LooksBesideTheBuiltAndTheInstalledProgram) {
    EXPECT_EQ(ResourceLocator::directoriesBeside(QStringLiteral("/opt/vrix/bin")),
              (QStringList{"/opt/vrix/bin/resources", "/opt/vrix/share/vrix-converter"}));
    EXPECT_TRUE(ResourceLocator::directoriesBeside({}).isEmpty());
}

TEST(ResourceLocator, FindsTheFirstRegularFileInFolderOrder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    // mkpath makes en.json a folder here, which find must pass over.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("first/lingue/en.json"))); // a folder, not a file
    ASSERT_TRUE(dir.mkpath(QStringLiteral("second/lingue")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("third/lingue")));
    for (const char* path : {"second/lingue/en.json", "third/lingue/en.json"}) {
        QFile file(dir.filePath(QString::fromUtf8(path)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const ResourceLocator locator(
        {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("first")),
         dir.filePath(QStringLiteral("second")), dir.filePath(QStringLiteral("third"))});
    // The missing folder and first's folder named en.json are skipped, and second wins over third.
    // A name found in no folder gives nullopt.
    EXPECT_EQ(locator.find(QStringLiteral("lingue/en.json")),
              dir.filePath(QStringLiteral("second/lingue/en.json")));
    EXPECT_EQ(locator.find(QStringLiteral("EULA.md")), std::nullopt);
}

} // namespace
} // namespace vrix
