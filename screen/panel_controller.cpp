/*
 * Connects the adjustment panel's sliders, text fields, switches, colour-filter buttons and
 * section reset buttons to handlers that read the panel into PanelValues, record a step in
 * history_ and emit renderRequested. A slider held by the pointer asks for live frames and commits
 * once on release. Arrow-key steps are gathered by a single-shot timer and committed together.
 * Undo, Redo and Reset move through history_ and put the recorded mask and values back on show.
 * wire() has to run once the view's widgets exist, because it reaches them by pointer and by child
 * name.
 */
#include "screen/panel_controller.h"

#include "adjust/panel/adjustment_panel.h"
#include "adjust/panel/panel_slider.h"
#include "adjust/views/descendants_enabled.h"
#include "controls/custom_button.h"
#include "controls/image_button.h"
#include "flow/preview_session.h"
#include "screen/control_factory.h"
#include "screen/main_screen_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

PanelController::PanelController(MainScreenView& view, const PreviewSession& session, QObject* parent)
    : QObject(parent), v_(view), session_(session)
{
}

// Only these three switches are set; every other field of the preset keeps the value a
// default-constructed SettingObject has.
SettingObject PanelController::resetPreset()
{
    SettingObject preset;
    preset.setApplyHdr(true);
    preset.setApplyColorCorrection(true);
    preset.setApplyContrastCorrection(false);
    return preset;
}

float PanelController::hdrAmount() const
{
    // The amount is read from a full snapshot of the panel, so it is the slider's current value
    // and not a stored copy.
    return currentSettings().hdrAmount();
}

void PanelController::wire()
{
    // Queued: a pressed picture button enables itself again after its click,
    // and the history decides afterwards whether it may still act.
    connect(v_.btnPreviousStep, &QAbstractButton::clicked, this, &PanelController::stepBack, Qt::QueuedConnection);
    connect(v_.btnNextStep, &QAbstractButton::clicked, this, &PanelController::stepForward, Qt::QueuedConnection);
    connect(v_.btnResetSteps, &QAbstractButton::clicked, this, &PanelController::backToStart, Qt::QueuedConnection);
    // The timer restarts on every key step, so it fires kKeyStepSettleMs (250 ms) after the last
    // step of a burst.
    keyStepSettle_ = new QTimer(this);
    keyStepSettle_->setSingleShot(true);
    keyStepSettle_->setInterval(kKeyStepSettleMs);
    connect(keyStepSettle_, &QTimer::timeout, this, &PanelController::commitKeySteps);
    const auto& rows = panelRows();
    // The bound is the shortest of rows, sliders and fields, so index i always pairs a row with
    // its slider and its field; any extra rows or widgets are left unwired.
    for (size_t i = 0; i < rows.size() && i < v_.sliders.size() && i < v_.textFields.size(); ++i) {
        PanelSlider* slider = v_.sliders[i];
        QLineEdit* field = v_.textFields[i];
        const PanelRow* row = &rows[i];
        // The text follows every step of a drag; the change itself waits for the release.
        connect(slider, &QSlider::valueChanged, field,
                [slider, field, row] { field->setText(formatPanelValue(*row, slider->doubleValue())); });
        // Section 0 rows are taken as the HDR amount; the property set below is what commitSlider
        // reads to pick the handler.
        const bool isHdrAmount = row->resetSection == 0;
        // While the slider is held the preview follows with quick frames; the
        // release commits once (one history step per drag).
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            // No frame is asked for while no photo is open or a run is under way.
            if (slider->isSliderDown() && pictureIsOpen() && !running_)
                emit liveRenderRequested();
        });
        connect(slider, &QSlider::sliderReleased, this, &PanelController::dragEnded);
        slider->setProperty("isHdrAmount", isHdrAmount);
        slider->installEventFilter(this);
        // Example: Right pressed three times within 250 ms gives three commits; each restarts the
        // timer and asks for a live frame, and 250 ms after the third, commitKeySteps records a
        // single history step.
        connect(slider, &PanelSlider::valueCommitted, this, [this, slider] {
            // Arrow keys: the preview follows each step, and the steps of one
            // burst are committed together once the keys rest.
            if (slider == keyStepping_ && pictureIsOpen() && !running_) {
                // Steps still waiting on another slider are committed first, so bursts on two
                // sliders never merge into one history step.
                if (keyStepsWaiting_ && keyStepsWaiting_ != slider)
                    commitKeySteps();
                keyStepsWaiting_ = slider;
                keyStepSettle_->start();
                emit liveRenderRequested();
                return;
            }
            commitSlider(slider);
        });
        // Leaving a field untouched (focus passing through it) is no edit; a
        // typed text counts even when the formatter emptied it ("-" alone).
        connect(field, &QLineEdit::textEdited, field, [field] { field->setProperty("typedInto", true); });
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (!field->property("typedInto").toBool())
                return;
            // The flag is cleared before handling, so a later editingFinished with no new typing
            // does nothing.
            field->setProperty("typedInto", false);
            fieldEdited(field);
        });
    }

    const auto& switches = panelSwitches();
    for (size_t i = 0; i < switches.size() && i < v_.switches.size(); ++i) {
        QAbstractButton* check = v_.switches[i];
        // Only the switch named checkColorEnhance toggles colour correction; every other switch
        // goes to contrast enhancement.
        const bool colour = QLatin1String(switches[i].name) == QLatin1String("checkColorEnhance");
        connect(check, &QAbstractButton::clicked, this, [this, check, colour] {
            if (colour)
                toggleColorCorrection(check);
            else
                toggleContrastEnhancement(check);
        });
    }

    for (QAbstractButton* button : v_.colorFilterButtons)
        connect(button, &QAbstractButton::clicked, this, [this, button] { chooseColorFilterMode(button); });

    for (const PanelGroup& group : panelGroups()) {
        // Groups with a negative section have no reset button. The others are found by name under
        // vwSettings, and a name that is not found is skipped.
        if (group.resetSection < 0)
            continue;
        if (auto* reset = v_.vwSettings->findChild<QAbstractButton*>(group.resetButtonName))
            connect(reset, &QAbstractButton::clicked, this, [this, reset] { resetSectionOfButton(reset); });
    }
}

bool PanelController::eventFilter(QObject* watched, QEvent* event)
{
    // A key press marks its slider until the pointer or the wheel acts on one:
    // the commit that the press brings (at once) is then a key step.
    switch (event->type()) {
    case QEvent::KeyPress:
        keyStepping_ = qobject_cast<PanelSlider*>(watched);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        keyStepping_ = nullptr;
        break;
    default:
        break;
    }
    // The base result is returned, so the filter never consumes an event; it only marks which
    // slider the keys are stepping.
    return QObject::eventFilter(watched, event);
}

void PanelController::commitSlider(PanelSlider* slider)
{
    if (slider->property("isHdrAmount").toBool())
        hdrAmountChanged(slider);
    else
        adjustmentSliderReleased(slider);
}

void PanelController::commitKeySteps()
{
    keyStepSettle_->stop();
    // std::exchange clears the waiting slider before the commit, so a timer that fires late, or a
    // second call, finds nothing and commits nothing.
    if (PanelSlider* slider = std::exchange(keyStepsWaiting_, nullptr))
        commitSlider(slider);
}

void PanelController::setRunning(bool running)
{
    running_ = running;
    if (running) {
        // The control that had the keys gets them back after the run, so arrow
        // keys go on stepping the same slider.
        QWidget* focused = QApplication::focusWidget();
        // Only focus inside the settings view is remembered. Being a QPointer, it reads null if
        // that widget is destroyed during the run.
        focusBeforeRun_ = focused && v_.vwSettings && v_.vwSettings->isAncestorOf(focused) ? focused : nullptr;
        tonelift::setDescendantsEnabled(v_.vwSettings, false);
    } else {
        tonelift::setDescendantsEnabled(v_.vwSettings, true);
        // Focus is handed back only to a widget that can take it again.
        if (focusBeforeRun_ && focusBeforeRun_->isEnabled() && focusBeforeRun_->isVisible())
            focusBeforeRun_->setFocus();
        focusBeforeRun_ = nullptr;
    }
}

void PanelController::resetForEmptyScreen()
{
    AdjustmentPanel::resetToDefaults(v_.vwSettings);
    colorFilterMode_ = kColorFilterSaturation;
}

void PanelController::resetForNewPhoto()
{
    // historyCleared follows the clear, so listeners see an empty history.
    history_.clear();
    emit historyCleared();
    AdjustmentPanel::resetToDefaults(v_.vwSettings);
    showSliderTexts();
}

bool PanelController::pictureIsOpen() const
{
    return session_.isOpen();
}

void PanelController::showSegmentSelected(QAbstractButton* button, bool selected)
{
    button->setChecked(selected);
    // Only a CustomButton gets the segment styling; any other button just changes its checked
    // state.
    if (auto* segment = qobject_cast<CustomButton*>(button))
        ControlFactory::styleSegment(segment, selected, true);
}

// ---------------------------------------------------------------------------
// Panel

PanelValues PanelController::panelValues() const
{
    PanelValues values;
    // Values are kept in widget order, the same index order panelRows and the text fields use.
    for (PanelSlider* s : v_.sliders)
        values.sliders.push_back(float(s->doubleValue()));
    for (QAbstractButton* b : v_.switches)
        values.switches.push_back(b->isChecked());
    values.colorFilterMode = colorFilterMode_;
    return values;
}

void PanelController::showPanelValues(const PanelValues& values)
{
    // Each loop stops at the shorter list, so a shorter PanelValues leaves the remaining widgets
    // as they are.
    for (size_t i = 0; i < v_.sliders.size() && i < values.sliders.size(); ++i)
        v_.sliders[i]->setDoubleValue(values.sliders[i]);
    for (size_t i = 0; i < v_.switches.size() && i < values.switches.size(); ++i)
        v_.switches[i]->setChecked(values.switches[i]);
    colorFilterMode_ = values.colorFilterMode;
    showColorFilterLook(colorFilterMode_);
}

void PanelController::showColorFilterLook(int mode)
{
    const int kind = PanelBinding::colorFilterKindOfMode(mode);
    for (QAbstractButton* button : v_.colorFilterButtons)
        showSegmentSelected(button, button->property("tag").toInt() == kind);
    if (v_.vwSettings)
        AdjustmentPanel::showColorFilterMode(v_.vwSettings, kind);
}

void PanelController::refreshPanel(bool resetToDefaults)
{
    if (resetToDefaults)
        showPanelValues(PanelBinding::defaults());
    showSliderTexts();
    enableSections();
}

void PanelController::showSliderTexts()
{
    // The texts are formatted from the values read back from the widgets, one per index.
    const QStringList texts = PanelBinding::texts(panelValues());
    for (size_t i = 0; i < v_.textFields.size() && int(i) < texts.size(); ++i)
        v_.textFields[i]->setText(texts[int(i)]);
}

void PanelController::enableSections()
{
    if (!v_.vwSettings)
        return;
    for (const PanelGroup& group : panelGroups()) {
        if (auto* section = v_.vwSettings->findChild<QWidget*>(group.sectionViewName))
            tonelift::setDescendantsEnabled(section, true);
    }
}

void PanelController::adjustmentSliderReleased(PanelSlider*)
{
    if (!pictureIsOpen())
        return;
    recordHistoryStep();
    showSliderTexts();
    emit renderRequested();
}

void PanelController::hdrAmountChanged(PanelSlider*)
{
    // Besides this controller's own flag, a run the session reports also blocks the commit.
    if (!pictureIsOpen() || running_ || session_.isRunning())
        return;
    recordHistoryStep();
    emit renderRequested();
}

void PanelController::toggleColorCorrection(QAbstractButton*)
{
    recordHistoryStep();
    emit renderRequested();
}

void PanelController::toggleContrastEnhancement(QAbstractButton*)
{
    recordHistoryStep();
    emit renderRequested();
}

void PanelController::chooseColorFilterMode(QAbstractButton* sender)
{
    const int tag = sender->property("tag").toInt();
    if (tag == colorFilterMode_) {
        // The mode on show: the click must not leave the button looking off.
        showColorFilterLook(colorFilterMode_);
        return;
    }
    colorFilterMode_ = tag;
    showColorFilterLook(tag);
    recordHistoryStep();
    emit renderRequested();
}

void PanelController::resetSectionOfButton(QAbstractButton* sender)
{
    // The button's tag property is the section number passed on.
    resetSection(resetPreset(), sender->property("tag").toInt());
}

void PanelController::resetSection(const SettingObject& preset, int section)
{
    // The colour-filter section resets the sliders on show; show them first.
    if (section == 1)
        showColorFilterLook(colorFilterMode_);
    PanelValues values = panelValues();
    // When the binding reports that nothing changed, no render and no history step follow.
    if (PanelBinding::resetSection(values, section, preset) == PanelReset::Nothing)
        return;
    showPanelValues(values);
    showSliderTexts();
    enableSections();
    emit renderRequested();
    recordHistoryStep();
}

void PanelController::fieldEdited(QLineEdit* field)
{
    // Fields are matched by pointer; a field not in the view's list is ignored.
    const auto it = std::find(v_.textFields.begin(), v_.textFields.end(), field);
    if (it == v_.textFields.end())
        return;
    const size_t index = size_t(it - v_.textFields.begin());
    // wire connects only fields whose index is below the sizes of panelRows, sliders and fields,
    // so this index is valid for all three.
    const PanelRow& row = panelRows()[index];
    PanelSlider* slider = v_.sliders[index];

    // The typed text is parsed into a value and a normalised text, and the field is rewritten with
    // that text.
    const TypedPanelValue typed = PanelBinding::typedValue(row, field->text());
    slider->setDoubleValue(typed.value);
    field->setText(typed.text);
    // The HDR row goes through hdrAmountChanged, which also refuses while a run is under way.
    if (row.resetSection == 0) {
        hdrAmountChanged(slider);
        return;
    }
    if (!pictureIsOpen())
        return;
    recordHistoryStep();
    emit renderRequested();
}

// ---------------------------------------------------------------------------
// History

SettingObject PanelController::settingsSnapshot(const QString& title) const
{
    SettingObject record = PanelBinding::toRecord(panelValues(), title);
    // Each snapshot carries the current time, formatted by snapshotDateString.
    record.setDateString(snapshotDateString(QDateTime::currentDateTime()));
    return record;
}

void PanelController::showRecord(const SettingObject& record)
{
    showPanelValues(PanelBinding::fromRecord(record));
    // The texts follow the sliders; the finished render refreshes them again.
    emit renderRequested();
}

void PanelController::recordHistoryStep()
{
    // The mask of the step on show is recorded again, so a panel step leaves the mask unchanged.
    history_.record(settingsSnapshot(QStringLiteral("Action Monitor")), history_.currentMask());
    showHistoryButtons();
}

void PanelController::recordMaskStep(const MaskState& mask)
{
    if (!pictureIsOpen())
        return;
    history_.record(settingsSnapshot(QStringLiteral("Action Monitor")), mask);
    showHistoryButtons();
}

void PanelController::showStep(const SettingObject& record, const MaskState& maskBefore)
{
    // maskStepped is emitted only when the step's mask differs from the one shown before the move.
    if (history_.currentMask() != maskBefore)
        emit maskStepped(history_.currentMask());
    // A step that only changed the mask needs no new render: the mask blends the result on show.
    if (!(PanelBinding::fromRecord(record) == panelValues()))
        showRecord(record);
}

void PanelController::stepBack()
{
    const MaskState maskBefore = history_.currentMask();
    // A null entry means there is no step in that direction; the buttons are refreshed either way.
    if (const SettingObject* entry = history_.stepBack())
        showStep(SettingObject(*entry), maskBefore);
    showHistoryButtons();
}

void PanelController::stepForward()
{
    const MaskState maskBefore = history_.currentMask();
    if (const SettingObject* entry = history_.stepForward())
        showStep(SettingObject(*entry), maskBefore);
    showHistoryButtons();
}

void PanelController::backToStart()
{
    // Reset is a step like any other: Undo takes it back.
    const MaskState maskBefore = history_.currentMask();
    if (const SettingObject* entry = history_.backToStart())
        showStep(SettingObject(*entry), maskBefore);
    showHistoryButtons();
}

void PanelController::undo()
{
    // The button's enabled state, set by showHistoryButtons, decides whether the menu command may
    // step.
    if (v_.btnPreviousStep && v_.btnPreviousStep->isEnabled())
        stepBack();
}

void PanelController::redo()
{
    if (v_.btnNextStep && v_.btnNextStep->isEnabled())
        stepForward();
}

void PanelController::showHistoryButtons()
{
    if (!v_.btnPreviousStep)
        return;  // the view is not built yet
    // The previous, next and reset flags come from the history, so each button is enabled exactly
    // when its move has a step to go to.
    const HistoryButtons buttons = history_.buttons();
    v_.btnPreviousStep->setEnabled(buttons.previous);
    v_.btnNextStep->setEnabled(buttons.next);
    v_.btnResetSteps->setEnabled(buttons.reset);
}
