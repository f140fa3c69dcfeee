/*
 * Gives the hand-drawn buttons and CustomSlider proper accessibility, so screen readers and other
 * assistive tools see the right roles, names, states, actions and values. `install` registers
 * `describeControl` with Qt's accessibility factory. That function picks an interface by class
 * name and a checked cast. `ButtonAccessible` derives names, toggle state and the press or toggle
 * action from the wrapped button. `SliderAccessible` converts between the slider's integer steps
 * and the values shown on screen, using the slider's value scale.
 */
#include "controls/accessible_controls.h"

#include "controls/custom_button.h"
#include "controls/custom_slider.h"
#include "controls/highlight_button.h"
#include "controls/image_button.h"
#include "controls/switch_button.h"

#include <QAccessibleWidget>
#include <QLocale>
#include <QPointer>

#include <cmath>

namespace {

QString withoutMnemonic(QString text)
{
    // "&Save" reads "Save"; "&&" is a real ampersand.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    // Doubled ampersands are swapped out first, so this removes only mnemonic markers: "R&&&D"
    // becomes "R\x01&D", then "R\x01D", then "R&D".
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// A button drawn by hand, with the role its look promises.
class ButtonAccessible : public QAccessibleWidget {
public:
    // The role passed in by describeControl decides whether the button behaves as a toggle.
    ButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    // Only checkbox and radio roles report a checked state and offer the toggle action instead of
    // press.
    bool isToggle() const
    {
        const QAccessible::Role r = role();
        return r == QAccessible::CheckBox || r == QAccessible::RadioButton;
    }

    // The name falls back from an explicit accessible name, to the visible text without mnemonics,
    // to the tooltip, so an icon-only button is named by its tooltip.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (!button()->text().isEmpty())
                return withoutMnemonic(button()->text());
            return widget()->toolTip();
        }
        // An explicit accessible description takes priority and is returned by the base class
        // below.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            // The tooltip says more than the name only when the name is not it.
            const QString tip = widget()->toolTip();
            return tip == text(QAccessible::Name) ? QString() : tip;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (isToggle()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        // An ImageButton disables itself while it is held; it is still a
        // button that works.
        if (auto* image = qobject_cast<ImageButton*>(widget()); image && image->isMouseDown()) {
            s.disabled = false;
            s.pressed = true;
        }
        return s;
    }

    // The press or toggle action goes first so it is the default, and it is offered only while the
    // widget is enabled.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(isToggle() ? toggleAction() : pressAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        // Disabled buttons ignore every action, including those of the base class.
        if (!widget()->isEnabled())
            return;
        if (action == pressAction() || action == toggleAction()) {
            // The same as Space: what a click does, without a pointer.
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // Space is the key that triggers the same click that doAction performs.
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() || action == toggleAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// A slider reporting what the person sees: CustomSlider's integer steps
// divided by its value scale.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(CustomSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    CustomSlider* slider() const { return static_cast<CustomSlider*>(widget()); }

    // Exposing the value interface is what lets assistive tools read and set the slider's value.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        // For example, with a value scale of 100, a value of 150 reads as "1.5", formatted with at
        // most six significant digits in the current locale.
        if (t == QAccessible::Value)
            return QLocale().toString(shown(slider()->value()), 'g', 6);
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return shown(slider()->value()); }
    QVariant maximumValue() const override { return shown(slider()->maximum()); }
    QVariant minimumValue() const override { return shown(slider()->minimum()); }
    QVariant minimumStepSize() const override { return shown(slider()->singleStep()); }

    // For example, with a value scale of 10, a request of 2.34 gives 23.4 steps, rounds to 23, and
    // is clamped to the slider's range. Non-numeric, infinite or NaN input is ignored, as is any
    // request while the slider is disabled.
    void setCurrentValue(const QVariant& value) override
    {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v) || !widget()->isEnabled())
            return;
        const double steps = std::round(v * slider()->valueScale());
        const int bounded = int(qBound(double(slider()->minimum()), steps, double(slider()->maximum())));
        slider()->setValueFromAssistant(bounded);
    }

private:
    double shown(int steps) const { return steps / slider()->valueScale(); }
};

// Returning nullptr leaves the object to Qt's default interfaces. The class name and the cast must
// both match. Checkability and exclusivity are read only once, when the interface is created.
QAccessibleInterface* describeControl(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("CustomSlider")) {
        if (auto* slider = qobject_cast<CustomSlider*>(object))
            return new SliderAccessible(slider);
    }
    if (className == QLatin1String("ImageButton")) {
        if (auto* button = qobject_cast<ImageButton*>(object))
            return new ButtonAccessible(button, QAccessible::Button);
    }
    if (className == QLatin1String("SwitchButton")) {
        if (auto* button = qobject_cast<SwitchButton*>(object))
            return new ButtonAccessible(button, QAccessible::CheckBox);
    }
    if (className == QLatin1String("CustomButton")) {
        if (auto* button = qobject_cast<CustomButton*>(object)) {
            // Only a checkable, auto-exclusive CustomButton is a radio button; any other
            // CustomButton is a plain button with no checked state.
            const bool exclusive = button->isCheckable() && button->autoExclusive();
            return new ButtonAccessible(button, exclusive ? QAccessible::RadioButton : QAccessible::Button);
        }
    }
    if (className == QLatin1String("HighlightButton")) {
        // Paint and Erase: one of the pair is on.
        if (auto* button = qobject_cast<HighlightButton*>(object))
            return new ButtonAccessible(button, button->isCheckable() ? QAccessible::RadioButton : QAccessible::Button);
    }
    return nullptr;
}

}  // namespace

namespace AccessibleControls {

// Repeated calls do nothing, so the factory is registered with Qt only once.
void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(describeControl);
}

}  // namespace AccessibleControls
