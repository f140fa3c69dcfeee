#pragma once

// The adjustment chain as a table of steps: which steps of a settings record
// run, with which filter and which values. The chain in chain.cpp executes
// this plan; tests read it to check the derived values.

#include "adjust/per_colour.h"
#include "platform/picture.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <utility>
#include <vector>

class SettingObject;

namespace tonelift {

// One filter of steps 1 to 12.
struct GraphStep {
    int step;       // 1 to 12
    QString filter; // the filter's name
    std::vector<std::pair<QString, float>> numbers;
    std::vector<std::pair<QString, QPointF>> vectors;
};

// One per-colour operation of step 14.
struct ColourStep {
    using Kind = ColourOperation;
    Kind kind;
    ColorKey color;
    float amount; // the field, unscaled
};

struct ChainPlan {
    std::vector<GraphStep> graph;    // in order; neutral steps left out
    std::vector<ColourStep> colours; // in order; zero amounts left out
    float glow = 0.0f;               // step 15's amount; 0 skips it
    bool vignette = false;           // step 16
    QPointF vignetteCenter;
    float vignetteRadius = 0.0f;
    float vignetteIntensity = 0.0f;
};

// The steps that a record asks for on a base image whose extent is `extent`.
ChainPlan planChain(const SettingObject& settings, QSizeF extent);

// The chain's result: the adjusted picture, or a null one and the reason.
struct ChainResult {
    Picture picture;
    QString failure; // empty when the picture is there
};

// Steps 1 to 14 of a plan on a picture: the filter graph, rendered once, then
// the per-colour pass; glow and vignette are left out. A positive
// `toneMapWidth` is the width the tone map's neighbourhood follows, so that a
// piece of a larger picture is toned as the whole is. May throw; a step that
// gives no picture is the failure.
ChainResult applyChainSteps(const ChainPlan& plan, const Picture& picture, double toneMapWidth = 0);

// Runs the chain on a picture. Never throws: whatever the libraries throw
// (a kernel they refuse, memory running out) comes back as the failure.
ChainResult applyChain(const Picture& picture, const SettingObject& settings);

// applyChain()'s picture alone: null when the chain failed.
Picture adjustedPicture(const Picture& picture, const SettingObject& settings);

} // namespace tonelift
