// End-to-end pairs: a settings file and the picture tonelift-cli must render
// from a small input with it, compared pixel for pixel. The engine and the
// adjustments are deterministic (and independent of the number of threads), so
// any difference is a change of behaviour.
//
// After a deliberate change of the rendering, run this program with
// TONELIFT_UPDATE_RENDER_PAIRS=1 to write the new expected pictures, and look
// at them before committing.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

const QString kPairs = QStringLiteral(TONELIFT_TESTDATA_DIR "/render-pairs/");

struct RenderPair {
    const char* name;  // NAME.json holds the settings, NAME.expected.png the result
    const char* input; // a crop in the same folder
};

const RenderPair kRenderPairs[] = {
    // The panel as a newly opened photo has it: HDR and colour correction on.
    {"hdr-defaults", "fruits-crop.png"},
    // Every switch flipped: no HDR, no colour correction, contrast enhancement on.
    {"switches-contrast-only", "building-crop.png"},
    {"hdr-strong-no-colour", "chelsea-crop.png"},
    // Tone, light, colour, glow and vignette without the engine's HDR.
    {"adjustments", "chelsea-crop.png"},
    // Hue, saturation and luminance of six colour bands.
    {"per-colour", "fruits-crop.png"},
    // Gamma, brightness, noise reduction, softness, saturation, hue and tint over HDR.
    {"tone-and-noise", "building-crop.png"},
};

// Names the case in test listings.
void PrintTo(const RenderPair& pair, std::ostream* stream)
{
    *stream << pair.name;
}

class RenderPairs : public testing::TestWithParam<RenderPair> {};

QImage comparable(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGBA8888);
}

TEST_P(RenderPairs, CliRendersTheExpectedPicture)
{
    const RenderPair& pair = GetParam();
    const QString settings = kPairs + QLatin1String(pair.name) + QStringLiteral(".json");
    const QString expectedPath = kPairs + QLatin1String(pair.name) + QStringLiteral(".expected.png");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString output = folder.filePath(QStringLiteral("out.png"));

    QProcess cli;
    cli.start(QStringLiteral(TONELIFT_CLI),
              {QStringLiteral("render"), kPairs + QLatin1String(pair.input), output, QStringLiteral("--settings"), settings});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    const QImage actual = comparable(QImage(output));
    ASSERT_FALSE(actual.isNull());
    if (qEnvironmentVariableIsSet("TONELIFT_UPDATE_RENDER_PAIRS")) {
        QFile::remove(expectedPath);
        ASSERT_TRUE(QFile::copy(output, expectedPath));
        GTEST_SKIP() << "wrote " << expectedPath.toStdString();
    }
    const QImage expected = comparable(QImage(expectedPath));
    ASSERT_FALSE(expected.isNull()) << expectedPath.toStdString();
    ASSERT_EQ(actual.size(), expected.size());

    int differing = 0, largest = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        for (int x = 0; x < actual.width(); ++x) {
            int difference = 0;
            for (int c = 0; c < 4; ++c)
                difference = std::max(difference, std::abs(int(a[4 * x + c]) - int(e[4 * x + c])));
            differing += difference != 0;
            largest = std::max(largest, difference);
        }
    }
    if (differing != 0) {
        const QString kept = QDir::temp().filePath(QStringLiteral("tonelift-render-pair-%1.png").arg(QLatin1String(pair.name)));
        QFile::remove(kept);
        QFile::copy(output, kept);
        ADD_FAILURE() << differing << " of " << actual.width() * actual.height() << " pixels differ, by up to "
                      << largest << "; the rendering is kept in " << kept.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPairs, testing::ValuesIn(kRenderPairs),
                         [](const testing::TestParamInfo<RenderPair>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
