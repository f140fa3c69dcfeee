#include "engine/engine.h"

#include "engine/atomic_write.h"
#include "engine/engine_mat.h"
#include "engine/enhance.h"
#include "engine/last_failure.h"
#include "engine/picture_header.h"
#include "engine/pixel_limit.h"
#include "engine/spray.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Both entry points stop every exception here: a picture that cannot be read
// or written leaves the output as it was, and the caller sees no file. The
// reason is kept for engineLastFailure().

namespace {

thread_local std::string lastFailure;

void fail(std::string reason)
{
    lastFailure = std::move(reason);
}

std::string quoted(const char* path)
{
    return std::string("'") + path + "'";
}

std::string tooLarge(uint64_t width, uint64_t height, int64_t limit)
{
    return "the picture is too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the limit of " + std::to_string(limit) + " pixels";
}

// Refuses a picture whose header claims more pixels than the limit before
// decoding it: a small file can claim gigabytes. An empty result means failure,
// with the reason recorded.
cv::Mat readPicture(const char* path, int flags)
{
    const int64_t limit = tonelift::maxPixels();
    const ClaimedSize claimed = readClaimedSize(path);
    if (claimed.status == ClaimedSize::Status::Unreadable) {
        fail("cannot read " + quoted(path) + ": " + std::strerror(errno));
        return cv::Mat();
    }
    if (claimed.exceeds(limit)) {
        fail("cannot read " + quoted(path) + ": " + tooLarge(claimed.width, claimed.height, limit));
        return cv::Mat();
    }
    cv::Mat image = cv::imread(path, flags);
    if (image.empty()) {
        fail("cannot read " + quoted(path) + ": not a picture OpenCV can decode");
        return image;
    }
    // A format whose header is not read above is checked once decoded.
    if (int64_t(image.total()) > limit) {
        fail("cannot read " + quoted(path) + ": " + tooLarge(uint64_t(image.cols), uint64_t(image.rows), limit));
        return cv::Mat();
    }
    return image;
}

bool writePicture(const char* path, const cv::Mat& picture)
{
    std::string reason;
    if (writeImageAtomically(path, picture, &reason))
        return true;
    fail("cannot write " + quoted(path) + (reason.empty() ? std::string() : ": " + reason));
    return false;
}

void failFromException(const char* inputPath)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        fail("not enough memory to process " + quoted(inputPath));
    } catch (const cv::Exception& e) {
        if (e.code == cv::Error::StsNoMem)
            fail("not enough memory to process " + quoted(inputPath));
        else
            fail("cannot process " + quoted(inputPath) + ": " + e.err);
    } catch (const std::exception& e) {
        fail("cannot process " + quoted(inputPath) + ": " + e.what());
    } catch (...) {
        fail("cannot process " + quoted(inputPath));
    }
}

}  // namespace

cv::Mat hdrEqualize(const cv::Mat& image, int32_t clipLimit, int32_t colorFlag)
{
    cv::Mat lab;
    cv::cvtColor(image, lab, cv::COLOR_BGR2Lab);
    std::vector<cv::Mat> planes;
    cv::split(lab, planes);

    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(40.0, cv::Size(8, 8));
    clahe->setClipLimit(double(clipLimit));
    clahe->apply(planes[0], planes[0]);
    if (colorFlag == 1) {
        clahe->apply(planes[1], planes[1]);
        clahe->apply(planes[2], planes[2]);
    }

    cv::merge(planes, lab);
    cv::Mat result;
    cv::cvtColor(lab, result, cv::COLOR_Lab2BGR);
    return result;
}

cv::Mat contrastEnhance(cv::Mat image, int32_t strength)
{
    // The pipeline's constants (white level 255, the 8-bit luminances of
    // the blend) take 8-bit values; a 16-bit or floating-point picture
    // would come out almost white. Bring it to 8 bits first.
    if (image.depth() == CV_16U)
        image.convertTo(image, CV_8U, 255.0 / 65535.0);
    else if (image.depth() == CV_32F || image.depth() == CV_64F)
        image.convertTo(image, CV_8U, 255.0);
    // (9 - strength) / 2 truncating toward zero, in 64 bits so no strength
    // overflows, and never more than the spray memory holds.
    const int64_t memory = (9 - int64_t(strength)) / 2;
    const int memorySize = int(std::min<int64_t>(memory, kSprayMemoryCapacity));

    cv::Mat enhanced;
    enhanceImage(image, enhanced, std::max(memorySize, 0), 0.55, 255, 25, 5);
    image.release();
    cv::Mat result = enhanced;  // already 8-bit for 8-bit pictures
    if (enhanced.depth() != CV_8U)
        enhanced.convertTo(result, CV_8U);
    enhanced.release();
    return result;
}

std::string engineLastFailure()
{
    return lastFailure;
}

int hdrEqualizeFile(const char* inputPath, const char* outputPath, int32_t clipLimit,
                    int32_t colorFlag)
{
    lastFailure.clear();
    if (!inputPath || !outputPath) {
        fail("no input or output path");
        return 0;
    }
    try {
        const cv::Mat image = readPicture(inputPath, cv::IMREAD_COLOR);
        if (image.empty())
            return 0;
        const cv::Mat result = hdrEqualize(image, clipLimit, colorFlag);
        writePicture(outputPath, result);
    } catch (...) {
        failFromException(inputPath);
    }
    return 0;
}

int contrastEnhanceFile(const char* inputPath, const char* outputPath, int32_t strength)
{
    lastFailure.clear();
    if (!inputPath || !outputPath) {
        fail("no input or output path");
        return 0;
    }
    try {
        cv::Mat image = readPicture(inputPath, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        if (image.empty())
            return 0;
        const cv::Mat result = contrastEnhance(std::move(image), strength);
        writePicture(outputPath, result);
    } catch (...) {
        failFromException(inputPath);
    }
    return 0;
}
