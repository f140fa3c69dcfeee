// tonelift-engine: the HDR engine's two entry points on the command line.

#include "engine/engine.h"
#include "engine/last_failure.h"
#include "engine/pixel_limit.h"
#include "help/tonelift_engine_help.h"

#include <opencv2/core/utils/logger.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Prefix of every message this program prints on stderr.
const char* const kName = "tonelift-engine";

// Written in dist/man/tonelift-engine.help, which makes the manual page too.
const char* const kUsage = ToneliftHelp::kText;

// Exit status 2 marks a usage error, apart from the 1 of a failed run; the full usage text follows
// the problem.
int usageError(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n%s", kName, problem.c_str(), kUsage);
    return 2;
}

// Accepts only a decimal whole number that fits in 32 bits. strtoll skips leading spaces and takes
// a sign, so " -5" passes, while "" and "5x" fail. value is left untouched on failure.
bool parseInt(const char* text, int32_t& value)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // errno catches overflow of long long; the bounds then narrow the range, so "3000000000" is
    // refused.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TONELIFT_SANITIZED)
// With this defined, QuietStderr does nothing.
#define TONELIFT_KEEP_STDERR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TONELIFT_KEEP_STDERR 1
#endif
#endif

// OpenCV and the codec libraries print their own warnings; the command line
// promises a single line of its own, so they are kept off stderr meanwhile.
// Not in a sanitizer build, whose reports must stay visible.
class QuietStderr {
public:
#ifdef TONELIFT_KEEP_STDERR
    QuietStderr() = default;
#else
    QuietStderr()
    {
        // Flushes first so text already buffered reaches the real stderr before the redirect.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        // Redirects only when the original descriptor was saved, so the destructor can always put
        // it back.
        if (saved_ >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
#endif
    ~QuietStderr()
    {
        // Flushes while stderr still points at /dev/null, so suppressed text does not come out
        // after the restore.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    // -1 means nothing to restore, which is always the case in the sanitizer build.
    int saved_ = -1;
};

struct FileState {
    bool exists = false;
    ino_t inode = 0;
    dev_t device = 0;
    timespec modified{};
    off_t size = 0;
};

FileState fileState(const std::string& path)
{
    FileState state;
    struct stat info;
    // Only a regular file counts as existing; a missing path or a folder leaves exists false.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        state.exists = true;
        state.inode = info.st_ino;
        state.device = info.st_dev;
        state.modified = info.st_mtim;
        state.size = info.st_size;
    }
    return state;
}

// The entry points replace OUT by renaming a new file into place, so a
// written OUT is a different file than before.
bool replaced(const FileState& before, const FileState& after)
{
    if (!after.exists)
        return false;
    if (!before.exists)
        return true;
    // Any change of inode, device, modification time or size counts as replaced. An untouched old
    // file counts as not written.
    return after.inode != before.inode || after.device != before.device ||
           after.modified.tv_sec != before.modified.tv_sec ||
           after.modified.tv_nsec != before.modified.tv_nsec || after.size != before.size;
}

// What is wrong with an input that is not a regular, non-empty file.
std::string inputProblem(const std::string& path)
{
    struct stat info;
    // errno from stat gives the text, such as "No such file or directory".
    if (stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "is a folder";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    // access checks read permission for the real user, which stat alone does not tell.
    if (access(path.c_str(), R_OK) != 0)
        return std::strerror(errno);
    if (info.st_size == 0)
        return "empty file";
    return std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    // Silences OpenCV's own logger; QuietStderr covers what is written to stderr directly.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);

    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A bare "--" is taken as positional. An option is either --name=value or --name followed
        // by the next argument, which may itself start with a dash.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            std::string value;
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                // A trailing option with nothing after it.
                return usageError("option " + arg + " needs a value");
            }
            options.emplace_back(arg, value);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        return usageError("no command given");
    // The command is the first positional argument; options may come before or after it.
    const std::string command = positional[0];
    if (command != "equalize" && command != "enhance")
        return usageError("unknown command '" + command + "'");
    if (positional.size() != 3)
        return usageError(command + " takes an input and an output path");
    const std::string input = positional[1];
    const std::string output = positional[2];

    // Values used when the option is not given.
    int32_t clip = 1;
    int32_t color = 1;
    int32_t strength = 0;
    // Options apply in the order given, so a repeated option's last value wins; --max-pixels is
    // accepted for both commands.
    for (const auto& [name, value] : options) {
        if (name == "--max-pixels") {
            int64_t limit = 0;
            if (!tonelift::parseMaxPixels(value.c_str(), limit))
                return usageError("option --max-pixels needs a positive whole number, not '" + value + "'");
            tonelift::setMaxPixels(limit);
            continue;
        }
        int32_t* target = nullptr;
        if (command == "equalize" && name == "--clip")
            target = &clip;
        else if (command == "equalize" && name == "--color")
            target = &color;
        else if (command == "enhance" && name == "--strength")
            target = &strength;
        if (!target)
            return usageError("unknown option " + name + " for " + command);
        if (!parseInt(value.c_str(), *target))
            return usageError("option " + name + " needs a whole number, not '" + value + "'");
    }

    // The input is checked before the engine runs, so an unreadable input reports the system's
    // reason with exit status 1.
    const std::string problem = inputProblem(input);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", kName, input.c_str(), problem.c_str());
        return 1;
    }

    // The input is never written, whatever spelling, symbolic or hard link
    // names it as the output.
    const FileState inputState = fileState(input);
    const FileState before = fileState(output);
    // Applies only when the output already exists. stat follows symbolic links, so device and
    // inode name the actual file.
    if (before.exists && before.device == inputState.device && before.inode == inputState.inode) {
        std::fprintf(stderr, "%s: cannot write '%s': it is the input file\n", kName, output.c_str());
        return 1;
    }
    std::string failure;
    {
        // stderr is silenced only around the engine call, so this program's own messages still get
        // through.
        QuietStderr quiet;
        if (command == "equalize")
            hdrEqualizeFile(input.c_str(), output.c_str(), clip, color);
        else
            contrastEnhanceFile(input.c_str(), output.c_str(), strength);
        failure = engineLastFailure();
    }
    // Success needs both an empty failure text and a replaced output. If the engine leaves the
    // output untouched without a failure, a generic "cannot write" message is printed.
    if (failure.empty() && replaced(before, fileState(output)))
        return 0;
    if (failure.empty())
        failure = "cannot write '" + output + "'";
    std::fprintf(stderr, "%s: %s\n", kName, failure.c_str());
    return 1;
}
