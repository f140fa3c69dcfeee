/*
 * Helpers for the engine's tests. TempDir makes a unique folder with mkdtemp and deletes it, with
 * its contents, when destroyed. SmallFileSystem mounts a size-limited tmpfs on such a folder and
 * can pad it with a filler file until little room is left. Because folder_ is destroyed after the
 * destructor body runs, the unmount happens before the folder is removed. The other helpers load
 * the bundled photo, build a fixed gradient picture, compare matrices byte for byte, and read,
 * write or count files.
 */
#include "test_support.h"

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <vector>

namespace test_support {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing six X characters in place, so the pattern is copied into a
    // writable, nul-terminated buffer first.
    std::string pattern = (std::filesystem::temp_directory_path() / "tonelift-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp returns null on failure; throwing means no object ever owns a folder that does not
    // exist.
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder");
    dir_ = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Errors go into the error_code so the destructor never throws; at worst the folder is left
    // behind.
    std::filesystem::remove_all(dir_, ignored);
}

SmallFileSystem::SmallFileSystem(const std::string& size)
{
    const std::string options = "size=" + size;
    // size goes straight into the tmpfs size option. Any nonzero result leaves mounted_ false and
    // the folder an ordinary one.
    mounted_ = mount("tmpfs", folder_.dir().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        umount2(folder_.dir().c_str(), MNT_DETACH);
}

void SmallFileSystem::fillLeaving(long leftBytes) const
{
    // Appending means repeated calls keep growing the same filler file.
    std::ofstream filler(path("filler"), std::ios::binary | std::ios::app);
    const std::string block(1024, 'x');
    struct statvfs room {};
    // Writes 1 KiB blocks while free space is at least leftBytes. The loop stops when statvfs
    // fails, free space drops below leftBytes, or a write or flush fails. The flush makes each
    // block count in the next statvfs.
    while (statvfs(folder_.dir().c_str(), &room) == 0 && long(room.f_bavail * room.f_frsize) >= leftBytes &&
           filler.write(block.data(), std::streamsize(block.size())).flush()) {
    }
}

std::string testPhotoPath()
{
    return std::string(TONELIFT_TESTDATA_DIR) + "/home.jpg";
}

cv::Mat testPhoto()
{
    cv::Mat photo = cv::imread(testPhotoPath(), cv::IMREAD_COLOR);
    if (photo.empty())
        throw std::runtime_error("missing test photo " + testPhotoPath());
    return photo;
}

cv::Mat syntheticPicture(int rows, int cols, int depth)
{
    cv::Mat picture(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Coordinates are scaled to 0..1; a single row or column uses 0 to avoid dividing by
            // zero.
            const double gx = cols > 1 ? double(x) / (cols - 1) : 0;
            const double gy = rows > 1 ? double(y) / (rows - 1) : 0;
            cv::Vec3b& p = picture.at<cv::Vec3b>(y, x);
            // saturate_cast clamps the sine ripple of ±20 into 0..255, so the corners reach both
            // limits.
            p[0] = cv::saturate_cast<uchar>(255 * gx * gy + 20 * std::sin(x * 0.7));
            p[1] = cv::saturate_cast<uchar>(200 * gy + ((x * 7 + y * 3) % 23));
            // Red falls from 153 at the left edge to 0 at the right, plus 0..15 from the low bits
            // of x^y.
            p[2] = cv::saturate_cast<uchar>(255 * (1 - gx) * 0.6 + ((x ^ y) & 15));
        }
    }
    // A black block and a white block.
    picture(cv::Rect(0, 0, std::max(1, cols / 6), std::max(1, rows / 6))).setTo(cv::Scalar::all(0));
    // Bottom-right block of at least one pixel; a 64×48 picture gets an 8×6 block at (56,42).
    picture(cv::Rect(cols - std::max(1, cols / 8), rows - std::max(1, rows / 8), std::max(1, cols / 8),
                     std::max(1, rows / 8)))
        .setTo(cv::Scalar::all(255));
    if (depth == CV_16U)
        picture.convertTo(picture, CV_16U, 257.0);
    return picture;
}

bool identical(const cv::Mat& a, const cv::Mat& b)
{
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0)
            return false;
    return true;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int countFiles(const std::string& dir)
{
    int n = 0;
    // Counts subfolders too; throws if dir cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace test_support
