/*
 * Tests the built-in looks and LooksStore, which keeps named settings as files in one folder.
 * Built-in looks are checked for distinct names and settings, a description, and a round trip
 * through the settings file format. A second test renders every look on every test photo. The
 * fixture points a store at a folder inside a temporary directory that does not exist yet. Tests
 * save, list, rename, remove, import and export looks, checking that names match without regard to
 * case and that built-in names are reserved. They also check that odd names keep their titles
 * while files stay inside the folder, and that bad files are listed with reasons.
 */
#include "flow/looks_store.h"

#include "flow/run_flow.h"
#include "flow/settings_file.h"
#include "flow/temporary_folder.h"
#include "platform/picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An ASSERT in a void helper returns only from the helper, so a failed open lets the calling test
// go on. The QFile closes when it goes out of scope, which completes the write.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the listing's order, so comparisons also check the order the store sorts in.
QStringList namesOf(const std::vector<Look>& looks)
{
    QStringList names;
    for (const Look& look : looks)
        names.append(look.name);
    return names;
}

// Starts from the panel defaults so it equals, field for field, what the store reads back after a
// save.
SettingObject withContrast(float contrast)
{
    SettingObject settings = SettingObject::panelDefaults();
    settings.setContrast(contrast);
    return settings;
}

// Members are built in declaration order: root, then folder from root, then store from folder.
// Reordering them would build the path from an unconstructed QTemporaryDir.
class LooksStoreTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    // Two levels deep and not created, so the first save must make the folder, and listing before
    // that must give nothing.
    QString folder = root.filePath(QStringLiteral("tonelift/looks"));
    LooksStore store{folder};
};

} // namespace

TEST(BuiltInLooks, AreNamedDistinctAndWithinThePanelsRanges)
{
    const auto& looks = builtInLooks();
    EXPECT_GE(looks.size(), 8u);
    QSet<QString> names;
    int withoutColourCorrection = 0;
    for (size_t i = 0; i < looks.size(); ++i) {
        const Look& look = looks[i];
        EXPECT_FALSE(look.description.isEmpty()) << look.name.toStdString();
        // Names are compared lowercased, so two looks differing only in case would fail here.
        EXPECT_FALSE(names.contains(look.name.toLower()));
        names.insert(look.name.toLower());
        // Each look's settings are compared with every earlier look's, so no two looks are
        // identical.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(look.settings, looks[j].settings) << look.name.toStdString();
        // Counts looks with colour correction switched off; at least three are required below.
        withoutColourCorrection += look.settings.applyColorCorrection() ? 0 : 1;
        // What is stored reads back: every amount within its slider's range.
        QString error;
        // Writes the look as settings-file bytes and reads them back against the panel defaults;
        // an amount outside its slider's range would make the read fail.
        const auto read = readSettingsContent(settingsFileBytes(look.settings, look.name), look.name,
                                              SettingObject::panelDefaults(), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->settings, look.settings);
    }
    EXPECT_GE(withoutColourCorrection, 3);
}

// Every built-in look runs the engine and the chain on every test photo
// (TONELIFT_LOOKS_PHOTOS names another folder of photos to try them on).
TEST(BuiltInLooks, RenderEveryPhoto)
{
    const QByteArray otherFolder = qgetenv("TONELIFT_LOOKS_PHOTOS");
    const QDir photos(otherFolder.isEmpty() ? QStringLiteral(TONELIFT_TESTDATA_DIR) : QString::fromLocal8Bit(otherFolder));
    // Only .jpg and .png files directly in the folder are tried, without going into subfolders.
    const QStringList files = photos.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QString scratch = privateTemporaryFolder();
    for (const QString& file : files) {
        QImage image(photos.filePath(file));
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        const Picture picture(image.convertToFormat(QImage::Format_RGBA8888));
        for (const Look& look : builtInLooks()) {
            // Every look runs through the in-memory engine route with one shared scratch folder,
            // and each must succeed and keep the photo's width.
            const RunResult result = renderPicture(picture, file, look.settings, scratch, EngineRoute::InMemory);
            ASSERT_TRUE(result.ok()) << file.toStdString() << ", " << look.name.toStdString() << ": "
                                     << result.error.toStdString();
            EXPECT_EQ(result.picture.pixelWidth(), picture.pixelWidth());
        }
    }
}

TEST_F(LooksStoreTest, SavesListsRenamesAndDeletes)
{
    // An empty listing before anything is saved: the folder does not exist yet.
    EXPECT_TRUE(store.list().looks.empty()); // no folder yet
    QString error;
    const QString path = store.save(QStringLiteral("Evening"), withContrast(30), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    ASSERT_FALSE(store.save(QStringLiteral("beach"), withContrast(-20), &error).isEmpty());

    LooksStore::Listing listing = store.list();
    // "beach" comes before "Evening", so names are sorted without regard to case; plain code order
    // would put "E" first.
    EXPECT_EQ(namesOf(listing.looks), (QStringList{QStringLiteral("beach"), QStringLiteral("Evening")}));
    EXPECT_EQ(listing.looks[1].settings, withContrast(30));
    EXPECT_EQ(listing.looks[1].origin, Look::Origin::Own);
    // The file is what --settings reads, with its title.
    QString readError;
    // The saved file reads back through readSettingsFileContent with its title and the current
    // file version.
    const auto content = readSettingsFileContent(path, SettingObject::panelDefaults(), &readError);
    ASSERT_TRUE(content) << readError.toStdString();
    EXPECT_EQ(content->title, QStringLiteral("Evening"));
    EXPECT_EQ(content->version, kSettingsFileVersion);

    // Saving under a name again replaces that look, in any case.
    ASSERT_FALSE(store.save(QStringLiteral("evening"), withContrast(35), &error).isEmpty());
    listing = store.list();
    ASSERT_EQ(listing.looks.size(), 2u);
    EXPECT_EQ(store.find(QStringLiteral("EVENING"))->settings, withContrast(35));

    ASSERT_TRUE(store.rename(QStringLiteral("Evening"), QStringLiteral("Dusk"), &error)) << error.toStdString();
    EXPECT_EQ(namesOf(store.list().looks), (QStringList{QStringLiteral("beach"), QStringLiteral("Dusk")}));
    // "Beach" clashes with "beach" when case is ignored, and the error text says the name is
    // already taken.
    EXPECT_FALSE(store.rename(QStringLiteral("Dusk"), QStringLiteral("Beach"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("already"))) << error.toStdString();
    EXPECT_FALSE(store.rename(QStringLiteral("Dusk"), QStringLiteral("Vivid"), &error)); // a built-in's name

    ASSERT_TRUE(store.remove(QStringLiteral("beach"), &error));
    EXPECT_EQ(namesOf(store.list().looks), QStringList{QStringLiteral("Dusk")});
    // Files and Hidden together count dot-files, so a temporary file left by a save or rename
    // would show here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left
}

// Any name is kept as the title; the file name is made safe from it.
TEST_F(LooksStoreTest, NamesThatAreNotFileNamesAreKept)
{
    // Slash and underscore must not map onto the same file; ".." and a backslash must not leave
    // the folder; non-ASCII must survive as the title.
    const QStringList names = {QStringLiteral("Sun/Shade"), QStringLiteral("Sun_Shade"), QStringLiteral(".."),
                               QStringLiteral("back\\slash"), QStringLiteral("Ünïcödé ☀")};
    QString error;
    for (const QString& name : names) {
        const QString path = store.save(name, withContrast(10), &error);
        ASSERT_FALSE(path.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        // Each saved file lies directly in the store's folder, whatever the name contains.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath()) << path.toStdString();
    }
    const LooksStore::Listing listing = store.list();
    EXPECT_TRUE(listing.unreadable.empty());
    for (const QString& name : names)
        EXPECT_TRUE(namesOf(listing.looks).contains(name)) << name.toStdString();
    // As many looks as names, so no two names overwrote each other's file.
    EXPECT_EQ(listing.looks.size(), size_t(names.size()));

    // Empty, blank, tab-containing and 200-character names are refused, with an empty path.
    for (const QString& bad : {QString(), QStringLiteral("   "), QStringLiteral("tab\there"), QString(200, QLatin1Char('x'))})
        EXPECT_TRUE(store.save(bad, withContrast(10), &error).isEmpty()) << bad.toStdString();
}

// A broken or foreign file is listed with its reason; the others still load.
TEST_F(LooksStoreTest, BrokenAndForeignFilesAreListedAsUnreadable)
{
    ASSERT_FALSE(store.save(QStringLiteral("Good"), withContrast(5)).isEmpty());
    // Truncated JSON, a file with none of the settings keys, an out-of-range amount and a future
    // version are each unreadable; notes.txt is not counted among them.
    writeBytes(QDir(folder).filePath(QStringLiteral("broken.json")), "{\"HdrAmount\": 4");
    writeBytes(QDir(folder).filePath(QStringLiteral("foreign.json")), R"({"editor": "other", "layers": []})");
    writeBytes(QDir(folder).filePath(QStringLiteral("range.json")), R"({"HdrAmount": 400})");
    writeBytes(QDir(folder).filePath(QStringLiteral("future.json")), R"({"version": 9, "HdrAmount": 40})");
    writeBytes(QDir(folder).filePath(QStringLiteral("notes.txt")), "not a look");

    const LooksStore::Listing listing = store.list();
    EXPECT_EQ(namesOf(listing.looks), QStringList{QStringLiteral("Good")});
    ASSERT_EQ(listing.unreadable.size(), 4u);
    for (const LooksStore::Unreadable& file : listing.unreadable)
        EXPECT_FALSE(file.reason.isEmpty()) << file.path.toStdString();
    // Unreadable files are sorted by name (broken, foreign, future, range), so index 1 is
    // foreign.json.
    EXPECT_TRUE(listing.unreadable[1].reason.contains(QLatin1String("no Tonelift settings")))
        << listing.unreadable[1].reason.toStdString();
}

TEST_F(LooksStoreTest, ImportTakesTheTitleOrFileNameAndRefusesForeignFiles)
{
    QTemporaryDir elsewhere;
    const QString plain = elsewhere.filePath(QStringLiteral("Warm Evening.json"));
    // No title in the file, so the look takes the file's base name; contrastAmmount sets the
    // contrast to 12, as the find below shows.
    writeBytes(plain, R"({"contrastAmmount": 12})");
    QString error;
    EXPECT_EQ(store.importFile(plain, &error), QStringLiteral("Warm Evening")) << error.toStdString();
    // The same file again, and one titled as a built-in look: numbered, not replaced.
    EXPECT_EQ(store.importFile(plain, &error), QStringLiteral("Warm Evening 2"));
    const QString titled = elsewhere.filePath(QStringLiteral("x.json"));
    writeBytes(titled, R"({"version": 1, "title": "Vivid", "contrastAmmount": 3})");
    // A title equal to a built-in's name is numbered "Vivid 2" rather than replacing the built-in.
    EXPECT_EQ(store.importFile(titled, &error), QStringLiteral("Vivid 2"));
    EXPECT_EQ(store.find(QStringLiteral("Warm Evening"))->settings, withContrast(12));

    const QString foreign = elsewhere.filePath(QStringLiteral("foreign.json"));
    writeBytes(foreign, R"({"name": "preset", "curves": [1, 2, 3]})");
    EXPECT_TRUE(store.importFile(foreign, &error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("no Tonelift settings"))) << error.toStdString();
    const QString array = elsewhere.filePath(QStringLiteral("array.json"));
    writeBytes(array, "[1, 2]");
    EXPECT_TRUE(store.importFile(array, &error).isEmpty());
    // Three looks: "Warm Evening", "Warm Evening 2" and "Vivid 2"; the foreign object and the JSON
    // array added none.
    EXPECT_EQ(store.list().looks.size(), 3u);

    // Export writes the look where asked, and it imports back the same.
    const QString exported = elsewhere.filePath(QStringLiteral("out.json"));
    // A built-in look can be exported, and readLookFile gives back its name and settings.
    ASSERT_TRUE(store.exportLook(QStringLiteral("Dramatic"), exported, &error)) << error.toStdString();
    const std::optional<Look> back = readLookFile(exported, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("Dramatic"));
    EXPECT_EQ(back->settings, store.find(QStringLiteral("dramatic"))->settings);
}

TEST_F(LooksStoreTest, FindSaysWhenNoLookHasTheName)
{
    QString error;
    // Built-in looks are found without regard to case, even though nothing is saved in the store's
    // folder.
    EXPECT_TRUE(store.find(QStringLiteral("black and white")));
    EXPECT_FALSE(store.find(QStringLiteral("Sepia"), &error));
    EXPECT_EQ(error, QStringLiteral("no look named 'Sepia'"));
}
