// The header reader on arbitrary bytes: it must stay inside them, and the
// decoder must never give more pixels than the header reader said (that
// would let a picture past the limit). Odd text headers may be read a little
// differently by the two, which does no harm when the claim is the larger.

#include "engine/picture_header.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::setNumThreads(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ClaimedSize claimed = readClaimedSize(data, size);
    if (claimed.status != ClaimedSize::Status::Known || claimed.exceeds(1 << 18) || size == 0)
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    cv::Mat decoded;
    try {
        decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (...) {
        return 0;
    }
    if (!decoded.empty() && uint64_t(decoded.total()) > uint64_t(claimed.width) * claimed.height)
        std::abort();
    return 0;
}
