#include "engine/picture_header.h"

#include "test_support.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::TempDir;

std::vector<uchar> encoded(const std::string& extension, const cv::Mat& picture)
{
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes)) << extension;
    return bytes;
}

// Every format the header reader knows gives the size the decoder gives, and
// every cut of its header gives either that size or "unknown", never a read
// past the bytes it has.
TEST(PictureHeader, ReadsTheSizeOfEachFormat)
{
    const cv::Mat picture = test_support::syntheticPicture(23, 37);
    const cv::Mat picture32f = [&] {
        cv::Mat f;
        picture.convertTo(f, CV_32F, 1 / 255.0);
        return f;
    }();
    struct Case {
        std::string extension;
        const cv::Mat* picture;
    };
    const Case cases[] = {
        {".png", &picture}, {".jpg", &picture}, {".tif", &picture}, {".bmp", &picture}, {".webp", &picture},
        {".ppm", &picture}, {".pgm", &picture}, {".pbm", &picture}, {".pam", &picture}, {".ras", &picture},
        {".jp2", &picture}, {".hdr", &picture32f}, {".pfm", &picture32f}, {".exr", &picture32f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        std::vector<uchar> bytes;
        try {
            if (!cv::imencode(c.extension, *c.picture, bytes))
                continue;
        } catch (const cv::Exception&) {
            continue;  // a codec this OpenCV was built without
        }
        const ClaimedSize size = readClaimedSize(bytes.data(), bytes.size());
        ASSERT_EQ(size.status, ClaimedSize::Status::Known);
        EXPECT_EQ(size.width, 37u);
        EXPECT_EQ(size.height, 23u);
        for (size_t cut = 0; cut < std::min<size_t>(bytes.size(), 200); ++cut) {
            const std::vector<uchar> head(bytes.begin(), bytes.begin() + long(cut));
            const ClaimedSize partial = readClaimedSize(head.data(), head.size());
            if (partial.status == ClaimedSize::Status::Known) {
                EXPECT_EQ(partial.width, 37u) << cut;
                EXPECT_EQ(partial.height, 23u) << cut;
            }
        }
    }
}

TEST(PictureHeader, JpegSizeAfterLargeSegments)
{
    // The frame header comes after 200 KB of other segments.
    std::vector<uchar> jpeg = encoded(".jpg", test_support::syntheticPicture(9, 11));
    std::vector<uchar> padded(jpeg.begin(), jpeg.begin() + 2);
    for (int i = 0; i < 4; ++i) {
        const uchar segment[] = {0xFF, 0xE2, 0xFF, 0xFF};  // APP2, 65535 bytes long
        padded.insert(padded.end(), std::begin(segment), std::end(segment));
        padded.insert(padded.end(), 65533, uchar('x'));
    }
    padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
    const ClaimedSize size = readClaimedSize(padded.data(), padded.size());
    ASSERT_EQ(size.status, ClaimedSize::Status::Known);
    EXPECT_EQ(size.width, 11u);
    EXPECT_EQ(size.height, 9u);
    EXPECT_TRUE(size.exceeds(98));
    EXPECT_FALSE(size.exceeds(99));
}

TEST(PictureHeader, UnknownAndUnreadable)
{
    const std::string texts[] = {"", "hello", std::string("\xFF\xD8\xFF\xD9", 4), std::string("\x89PNG\r\n\x1a\n", 8),
                                 "P6 12", "BM"};
    for (const std::string& text : texts) {
        const ClaimedSize size =
            readClaimedSize(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EXPECT_EQ(size.status, ClaimedSize::Status::Unknown) << text;
        EXPECT_FALSE(size.exceeds(1));
    }
    TempDir dir;
    EXPECT_EQ(readClaimedSize(dir.path("missing.png")).status, ClaimedSize::Status::Unreadable);
    const std::string path = dir.path("in.png");
    ASSERT_TRUE(cv::imwrite(path, test_support::syntheticPicture(5, 6)));
    const ClaimedSize size = readClaimedSize(path);
    EXPECT_EQ(size.status, ClaimedSize::Status::Known);
    EXPECT_EQ(size.width, 6u);
    EXPECT_EQ(size.height, 5u);
}

// A repeated size tag counts the first time, as the TIFF decoder reads it:
// a later, smaller one must not hide the real size.
TEST(PictureHeader, TiffFirstSizeTagWins)
{
    const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0,
                                  0, 1, 3, 0, 1, 0, 0, 0, 64, 0, 0, 0,   // width 64
                                  1, 1, 3, 0, 1, 0, 0, 0, 48, 0, 0, 0,   // height 48
                                  1, 1, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0};   // height 5 again
    const ClaimedSize size = readClaimedSize(tiff, sizeof tiff);
    ASSERT_EQ(size.status, ClaimedSize::Status::Known);
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(size.height, 48u);
}

// Sizes beyond 32 bits of pixels do not wrap around to small ones.
TEST(PictureHeader, HugeClaimsExceedEveryLimit)
{
    ClaimedSize size;
    size.status = ClaimedSize::Status::Known;
    size.width = 0xFFFFFFFFu;
    size.height = 0xFFFFFFFFu;
    EXPECT_TRUE(size.exceeds(INT64_MAX / 2));
    size.width = 65536;
    size.height = 65536;
    EXPECT_TRUE(size.exceeds(250'000'000));
    EXPECT_FALSE(size.exceeds(int64_t(65536) * 65536));
}

}  // namespace
