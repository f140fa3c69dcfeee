#pragma once

// How many pixels a picture may claim before Tonelift refuses to decode it.
// A few kilobytes of file can claim a billion pixels; decoding that costs
// gigabytes and minutes. The engine and the window's loader share the limit.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace tonelift {

// A 100-megapixel photo must open, a large panorama too; a few gigabytes of
// working memory is what the engine needs at this size.
constexpr int64_t kDefaultMaxPixels = 250'000'000;

// Environment variable that raises (or lowers) the limit for one run.
constexpr const char* kMaxPixelsVariable = "TONELIFT_MAX_PIXELS";

namespace pixel_limit_detail {
inline std::atomic<int64_t>& overrideValue()
{
    static std::atomic<int64_t> value{0};  // 0: none
    return value;
}
}  // namespace pixel_limit_detail

// A positive whole number of pixels, nothing else ("250000000").
inline bool parseMaxPixels(const char* text, int64_t& value)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed <= 0)
        return false;
    value = int64_t(parsed);
    return true;
}

// Sets the limit for this process (an option or a setting); 0 goes back to
// the environment or the default.
inline void setMaxPixels(int64_t pixels)
{
    pixel_limit_detail::overrideValue().store(pixels > 0 ? pixels : 0);
}

// The limit in force: setMaxPixels, else TONELIFT_MAX_PIXELS, else the default.
inline int64_t maxPixels()
{
    const int64_t set = pixel_limit_detail::overrideValue().load();
    if (set > 0)
        return set;
    int64_t fromEnvironment = 0;
    if (parseMaxPixels(std::getenv(kMaxPixelsVariable), fromEnvironment))
        return fromEnvironment;
    return kDefaultMaxPixels;
}

}  // namespace tonelift
