/*
 * Undo history for one photo. Each panel snapshot is stored with the MaskState at the same
 * position in masks_, alongside the position on show and the button flags. record appends and
 * jumps to the end. stepBack and stepForward move the position and return a pointer into entries_,
 * and a later record may invalidate that pointer because the vector can reallocate.
 */
#include "adjust/settings_history.h"

void SettingsHistory::clear()
{
    entries_.clear();
    masks_.clear();
    index_ = 0;
    buttons_ = HistoryButtons();
}

void SettingsHistory::record(const SettingObject& snapshot, const MaskState& mask)
{
    entries_.emplace_back(snapshot);
    masks_.push_back(mask);
    // The position always becomes the new last entry, even after stepping back: with 3 entries at
    // index 0, recording makes 4 entries and index 3.
    index_ = count() - 1;
    buttons_ = HistoryButtons();
    if (count() > 1) {
        buttons_.previous = true;
        buttons_.reset = true;
    }
}

const SettingObject* SettingsHistory::stepBack()
{
    if (entries_.empty() || index_ <= 0)
        return nullptr;
    --index_;
    buttons_.next = true;
    if (index_ < 1)
        buttons_.previous = false;
    return &entries_[size_t(index_)].settings();
}

const SettingObject* SettingsHistory::stepForward()
{
    if (entries_.empty())
        return nullptr;
    // Already on the last entry: the index is pinned there and nullptr tells the caller nothing
    // moved.
    if (index_ + 1 > count() - 1) {
        index_ = count() - 1;
        return nullptr;
    }
    ++index_;
    buttons_.previous = true;
    if (index_ + 1 > count() - 1)
        buttons_.next = false;
    return &entries_[size_t(index_)].settings();
}

const SettingObject* SettingsHistory::backToStart()
{
    if (count() <= 1)
        return nullptr;
    // Copied before record, because record's emplace_back may reallocate entries_ and leave a
    // reference to front() dangling.
    const SettingObject first = entries_.front().settings();
    record(first, masks_.front());
    return &entries_.back().settings();
}

const MaskState& SettingsHistory::currentMask() const
{
    static const MaskState kNone;
    if (index_ < 0 || index_ >= qint64(masks_.size()))
        return kNone;
    return masks_[size_t(index_)];
}

HistoryButtons SettingsHistory::refreshButtons()
{
    buttons_ = HistoryButtons();
    if (!entries_.empty()) {
        buttons_.reset = count() != 1;
        buttons_.previous = index_ > 0;
        buttons_.next = index_ < count() - 1;
    }
    return buttons_;
}

QString snapshotDateString(const QDateTime& when, const QLocale& locale)
{
    // "AP" makes "hh" a 12-hour clock; "s" has no leading zero.
    return locale.toString(when, QStringLiteral("MMM-dd-yyyy hh:mm:s AP"));
}
