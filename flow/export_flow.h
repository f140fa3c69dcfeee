#pragma once

#include "document/export_size.h"
#include "document/picture_writer.h"
#include "adjust/setting_object.h"
#include "document/opened_photo.h"
#include "flow/run_flow.h"

#include <QString>
#include <QStringList>

#include <functional>

// Making the finished file of a photo: load it upright, run the engine and the
// adjustments at full size, save it with its metadata at its upright pixel
// size. tonelift-cli render, the window's Save and Share and batch work all go
// this one way.

// Changes the full-size result before it is saved (the brush mask's blend with
// the source); gets the result and the opened photo, gives the picture to save.
using ExportPictureHook = std::function<Picture(const Picture& enhanced, const OpenedPhoto& source)>;

// The brush mask's blend: the enhanced picture where the mask is white, the
// source where it is black, mixed in between; the enhanced picture and the
// mask are scaled to the source's size first. None when a picture is missing.
Picture blendWithMask(const Picture& enhanced, const Picture& source, const Picture& mask);
// The hook that applies a mask painted at preview size to the full-size
// result, blending with the opened photo's own picture.
ExportPictureHook maskBlendHook(const Picture& mask);

struct ExportRequest {
    QString source;
    QString destination;
    SettingObject settings = SettingObject::panelDefaults();
    // Null: chosen by the destination's extension.
    const ImageFormat* format = nullptr;
    float quality = 0.9f;
    // WebP without loss.
    bool lossless = false;
    // Scaled down on export, or the photo's full size.
    ExportSize size;
    // TIFF and PNG at 16 bits per channel when the source has them.
    bool sixteenBits = false;
    ExportPictureHook mask;
    // In memory unless a comparison needs the scratch-file way.
    EngineRoute route = EngineRoute::InMemory;
    // Called after each step ("load", "engine and adjustments", "write").
    std::function<void(const char* step)> stepDone;
};

struct ExportResult {
    bool saved = false;
    // One line that names the file and the reason.
    QString error;
    QStringList warnings;
};

// Whether both paths name one existing file, by any spelling, symbolic link
// or hard link: the same device and inode.
bool isSameFile(const QString& first, const QString& second);

// Why a file cannot be written at path, before any work is spent on it
// ("it is a folder", "Permission denied"); empty when it can.
QString destinationProblem(const QString& path);

// The whole way from the source file to the destination. Nothing is written
// unless everything before succeeded, and then all at once.
ExportResult exportPhoto(const ExportRequest& request, const QString& temporaryFolder);

// The middle step on its own, for a photo already open: engine, adjustments
// and the hook, at the photo's full size.
RunResult runExport(const OpenedPhoto& photo, const SettingObject& settings, const QString& temporaryFolder,
                    const ExportPictureHook& mask = ExportPictureHook(), EngineRoute route = EngineRoute::InMemory);
