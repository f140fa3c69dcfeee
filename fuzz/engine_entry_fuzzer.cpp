// The fuzzer's bytes as a picture file through one engine entry point.

#include "engine/engine.h"
#include "engine/last_failure.h"
#include "engine/pixel_limit.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

std::string folder;

void removeFolder()
{
    if (folder.empty())
        return;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                unlink((folder + "/" + name).c_str());
        }
        closedir(d);
    }
    rmdir(folder.c_str());
}

// Files in the folder besides the input: the output, or a temporary file the
// writer failed to remove.
int otherFiles()
{
    int count = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "in")
                ++count;
        }
        closedir(d);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::setNumThreads(1);
    // Small pictures only: a larger one only slows the run down.
    tonelift::setMaxPixels(1 << 18);
    char pattern[] = "/tmp/tonelift-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    folder = pattern;
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = folder + "/in";
    const std::string output = folder + "/out.png";
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

#if defined(TONELIFT_FUZZ_EQUALIZE)
    hdrEqualizeFile(input.c_str(), output.c_str(), 1, 1);
#else
    contrastEnhanceFile(input.c_str(), output.c_str(), 0);
#endif
    const bool failed = !engineLastFailure().empty();
    const bool wrote = access(output.c_str(), F_OK) == 0;
    // A reported failure leaves no output, success leaves exactly one, and no
    // temporary file is left either way.
    if (failed == wrote || otherFiles() != (wrote ? 1 : 0))
        std::abort();
    if (wrote) {
        const cv::Mat in = cv::imread(input, cv::IMREAD_UNCHANGED);
        const cv::Mat out = cv::imread(output, cv::IMREAD_UNCHANGED);
        if (out.empty() || in.total() != out.total())  // total: the engine may turn it upright
            std::abort();
        unlink(output.c_str());
    }
    return 0;
}
