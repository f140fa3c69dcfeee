#include "adjust/settings_history.h"

void SettingsHistory::clear()
{
    actions_.clear();
    index_ = 0;
    buttons_ = HistoryButtons();
}

void SettingsHistory::record(const SettingObject& snapshot)
{
    actions_.emplace_back(snapshot);
    index_ = count() - 1;
    buttons_ = HistoryButtons();
    if (count() > 1) {
        buttons_.previous = true;
        buttons_.reset = true;
    }
}

const SettingObject* SettingsHistory::stepBack()
{
    if (actions_.empty() || index_ <= 0)
        return nullptr;
    --index_;
    buttons_.next = true;
    if (index_ < 1)
        buttons_.previous = false;
    return &actions_[size_t(index_)].settingObj();
}

const SettingObject* SettingsHistory::stepForward()
{
    if (actions_.empty())
        return nullptr;
    if (index_ + 1 > count() - 1) {
        index_ = count() - 1;
        return nullptr;
    }
    ++index_;
    buttons_.previous = true;
    if (index_ + 1 > count() - 1)
        buttons_.next = false;
    return &actions_[size_t(index_)].settingObj();
}

const SettingObject* SettingsHistory::backToStart()
{
    if (count() <= 1)
        return nullptr;
    actions_.resize(1);
    index_ = 0;
    buttons_ = HistoryButtons();
    return &actions_.front().settingObj();
}

HistoryButtons SettingsHistory::refreshButtons()
{
    buttons_ = HistoryButtons();
    if (!actions_.empty()) {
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
