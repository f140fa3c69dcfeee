// Makes small seed pictures for the fuzz targets from full-size photos: each
// photo scaled to 64 x 48 and written in every format the engine reads, so a
// seed is a few kilobytes.
// Usage: tonelift_fuzz_seeds OUT_FOLDER PHOTO...

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER PHOTO...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    struct Format {
        const char* extension;
        std::vector<int> parameters;
    };
    const Format formats[] = {
        {".png", {}},
        {".jpg", {cv::IMWRITE_JPEG_QUALITY, 80}},
        {".tif", {}},
        {".bmp", {}},
        {".webp", {cv::IMWRITE_WEBP_QUALITY, 80}},
        {".ppm", {}},
        {".jp2", {}},
    };
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        const cv::Mat photo = cv::imread(argv[i], cv::IMREAD_COLOR);
        if (photo.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        cv::Mat small;
        cv::resize(photo, small, cv::Size(64, 48), 0, 0, cv::INTER_AREA);
        std::string stem = argv[i];
        stem = stem.substr(stem.find_last_of('/') + 1);
        stem = stem.substr(0, stem.find_last_of('.'));
        for (const Format& format : formats) {
            // One of each format per photo is enough variety; the rest are
            // PNG and JPEG, the formats photos come in.
            if (i > 3 && std::string(format.extension) != ".png" && std::string(format.extension) != ".jpg")
                continue;
            const std::string path = folder + "/" + stem + format.extension;
            try {
                if (cv::imwrite(path, small, format.parameters))
                    ++written;
            } catch (...) {
            }
        }
        // A grey and a 16-bit picture take other paths through the engine.
        if (i == 2) {
            cv::Mat grey, deep;
            cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
            small.convertTo(deep, CV_16U, 257);
            written += cv::imwrite(folder + "/" + stem + "-grey.png", grey);
            written += cv::imwrite(folder + "/" + stem + "-16bit.png", deep);
        }
    }
    std::printf("%d seed pictures in %s\n", written, folder.c_str());
    return 0;
}
