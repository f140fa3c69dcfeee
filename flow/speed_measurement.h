#pragma once

#include "flow/run_flow.h"

#include <QString>

#include <cstdint>
#include <functional>

// The engine's speed on a small reference picture compiled into the program,
// in pixels a second, from which the progress strip guesses how long a run
// takes. 0 means "not measured": the caller measures again next time and the
// estimate never divides by it.

// The engine's two entry points; tests swap in counting stand-ins.
struct SpeedMeasurementEngine {
    std::function<int(const char*, const char*, int32_t, int32_t)> hdrEqualize;
    std::function<int(const char*, const char*, int32_t)> contrastEnhance;

    static SpeedMeasurementEngine real();
};

// The reference picture's resource.
inline constexpr const char* kSpeedReferenceResource = ":/testImage.png";

// Runs the engine with the switches on the reference picture (copied once into
// the temporary folder, since the engine reads files) into "outTestImg.png",
// deletes that output and returns the reference's pixel count divided by the
// seconds it took, truncated. Neither effect on: no engine call, the time of
// doing nothing. 0 when the reference is missing or empty, the temporary folder
// is unusable or no time could be measured.
int64_t measureEngineSpeed(
    const EngineSwitches& switches, const QString& temporaryFolder,
    const QString& referencePath = QString::fromLatin1(kSpeedReferenceResource),
    const SpeedMeasurementEngine& engine = SpeedMeasurementEngine::real());
