#pragma once

#include "platform/picture.h"

#include <QString>

#include <cstdint>

class SettingObject;

// The engine's strength and switches for one run.
struct EngineSwitches {
    int64_t strength = 0; // the engine's strength: the HDR amount truncated, divided by ten
    bool hdrOn = false; // the HDR amount is above 10
    bool colorCorrectionOn = false;
    bool contrastEnhanceOn = false;
};

EngineSwitches engineSwitchesFromSettings(const SettingObject& settings);

// The engine's steps for the switches, in the one order every way of running
// it uses (files, memory, the speed measurement): equalise while the HDR
// amount is on, then enhance the contrast while that is on. equalize() and
// contrast(afterEqualize) do the work. False when neither step runs.
template <typename Equalize, typename Contrast>
bool runEngineSteps(const EngineSwitches& switches, Equalize&& equalize, Contrast&& contrast)
{
    if (switches.hdrOn) {
        equalize();
        if (switches.contrastEnhanceOn)
            contrast(true);
        return true;
    }
    if (switches.contrastEnhanceOn) {
        contrast(false);
        return true;
    }
    return false;
}

// The engine takes 32-bit amounts; larger ones are held at its ends.
int32_t engineInt(int64_t value);

// The engine's scratch files for a picture file named fileName:
// "InputForHDRAlgo_<name>" and "OutputForHDRAlgo_<name without extension>.png".
QString engineInputPath(const QString& temporaryFolder, const QString& fileName);
QString engineOutputPath(const QString& temporaryFolder, const QString& fileName);

// What a run gives: a picture, or no picture and why.
struct RunResult {
    Picture picture;
    QString error;

    bool ok() const { return !picture.isNull(); }
    static RunResult failure(const QString& reason)
    {
        RunResult result;
        result.error = reason;
        return result;
    }
};

// Runs the engine file to file on the picture: written as PNG into the
// temporary folder, equalised and/or contrast-enhanced, read back; the scratch
// files are deleted. The picture itself when neither effect is on; no picture
// and the reason when the input could not be written or the engine gave no
// output that reads.
RunResult runEngineThroughFiles(const Picture& picture, const QString& fileName, int64_t strength, bool hdrOn,
                        bool colorCorrectionOn, bool contrastEnhanceOn, const QString& temporaryFolder);

// runEngineThroughFiles without the scratch files: the engine's own work on the
// picture in memory. The scratch files are lossless 8-bit PNGs, so the result
// is the same byte for byte; what it saves is six PNG encodings and decodings
// of a full-size photo. A picture with see-through pixels, or one above the
// engine's pixel limit, goes the file way, where the engine answers as it does.
RunResult runEngineInMemory(const Picture& picture, const QString& fileName, int64_t strength, bool hdrOn,
                                bool colorCorrectionOn, bool contrastEnhanceOn, const QString& temporaryFolder);

// How a run reaches the engine: through its file entry points (the preview,
// whose scratch files the speed estimate is measured with) or in memory (the
// full-size run).
enum class EngineRoute { ScratchFiles, InMemory };

// One full run without a mask: the engine with the record's strength and
// switches, then the adjustment chain with the record.
RunResult renderPicture(const Picture& picture, const QString& fileName, const SettingObject& settings,
                            const QString& temporaryFolder, EngineRoute route = EngineRoute::ScratchFiles);
