#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A tmpfs of the given size mounted on a fresh folder, so a write can run out
// of room on command. mounted() is false where mounting is not allowed (not
// root, no mount namespace rights): the caller skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& size);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    std::string path(const std::string& name) const { return folder_.path(name); }
    // Fills the file system until fewer than leftBytes stay free.
    void fillLeaving(long leftBytes) const;

private:
    TempDir folder_;
    bool mounted_ = false;
};

// The bundled test photo.
cv::Mat testPhoto();
std::string testPhotoPath();

// A smooth synthetic picture with dark and bright regions, black and white
// pixels and a channel-varying texture.
cv::Mat syntheticPicture(int rows, int cols, int depth = CV_8U);

// True when both matrices have the same type, size and bytes.
bool identical(const cv::Mat& a, const cv::Mat& b);

void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
int countFiles(const std::string& dir);

}  // namespace test_support
