#pragma once

#include "adjust/setting_object.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <vector>

// Whether the toolbar's history buttons act.
struct HistoryButtons {
    bool previous = false;  // "Undo", btnPreviousStep
    bool next = false;      // "Redo", btnNextStep
    bool reset = false;     // "Reset", btnResetSteps

    bool operator==(const HistoryButtons& other) const
    {
        return previous == other.previous && next == other.next && reset == other.reset;
    }
};

// The brush mask as a step left it: the numbers of the strokes on it, oldest
// first, in the mask controller's stroke store (none: nothing painted), and
// whether it is inverted (the enhancement everywhere but under the strokes).
struct MaskState {
    std::vector<int> strokes;
    bool inverted = false;

    bool operator==(const MaskState& other) const
    {
        return strokes == other.strokes && inverted == other.inverted;
    }
    bool operator!=(const MaskState& other) const { return !(*this == other); }
};

// The steps of the open photo, oldest first, and the one on show: each a
// snapshot of the panel and of the mask, so that panel changes, brush strokes
// and a cleared mask are undone and redone in the one order they were made.
// Stepping hands back the record to put into the panel; the caller applies it
// (and currentMask()) and renders. Nothing here is stored between runs.
class SettingsHistory {
public:
    // A new photo: an empty list, every button off.
    void clear();

    // Appends a step behind every entry, also those after the current
    // position (a change made after stepping back keeps the later states),
    // and shows it.
    void record(const SettingObject& snapshot, const MaskState& mask = {});

    // The record to apply, or nullptr when the position did not move.
    const SettingObject* stepBack();
    const SettingObject* stepForward();
    // Reset: a step like any other. Appends the first entry again (the photo
    // as opened, no strokes) and shows it, so Undo takes the reset back;
    // nullptr when there is at most one entry.
    const SettingObject* backToStart();

    const std::vector<HistoryEntry>& entries() const { return entries_; }
    qint64 currentIndex() const { return index_; }
    qint64 count() const { return qint64(entries_.size()); }
    // The mask of the step on show (empty with no steps).
    const MaskState& currentMask() const;

    // The buttons as the last operation left them.
    HistoryButtons buttons() const { return buttons_; }
    // While a run is under way nothing steps.
    void disableButtons() { buttons_ = HistoryButtons(); }
    // After a run: the buttons follow the list and the position alone.
    HistoryButtons refreshButtons();

private:
    std::vector<HistoryEntry> entries_;
    std::vector<MaskState> masks_;  // one for each entry
    qint64 index_ = 0;
    HistoryButtons buttons_;
};

// A snapshot's `dateString`: "Mar-14-2025 09:05:7 PM" in an English locale
// (12-hour clock, seconds without a leading zero).
QString snapshotDateString(const QDateTime& when, const QLocale& locale = QLocale());
