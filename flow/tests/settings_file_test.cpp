#include "flow/settings_file.h"

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

// A file holding every key is taken whole: each key lands in its field, none is
// reported unknown, and the panel's defaults fill nothing in.
TEST(SettingsFile, FileWithEveryKeyReadsEachIntoItsField)
{
    const QString path = QStringLiteral(TONELIFT_TESTDATA_DIR "/settings-all-keys.json");
    QString error;
    QStringList warnings;
    const std::optional<SettingObject> read = readSettingsFile(path, &error, &warnings);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(*read, SettingObject::fromJson(QJsonDocument::fromJson(bytes).object()));
    EXPECT_EQ(read->toArchive(), bytes);
}
