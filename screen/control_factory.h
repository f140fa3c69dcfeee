#pragma once

#include "adjust/panel/adjustment_panel.h"
#include "controls/custom_slider.h"

#include <QColor>
#include <QString>

class CustomButton;
class CustomTextField;
class HighlightButton;
class ImageButton;
class MouseHoverButton;
class MouseHoverButtonDelegate;
class DecimalNumberValidator;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QWidget;
class PanelSlider;
struct MainScreenView;

// Every control of the main screen is made here, so that the look of a kind of
// control is decided in one file. The controls are the Tonelift ones of
// `controls/`; pictures are names of `resources/icons/`.
namespace ControlFactory {

// The accent colour: selected states, progress strip, slider knob and strip.
inline QColor accentColor() { return toneliftAccentColor(); }

// A toolbar picture button: "<picture>" at rest, "<picture>-hover" under the
// pointer, "<picture>-press" while pressed (drawn in place of the disabled
// look the button takes while pressed) and "<picture>-disabled" otherwise.
// The button is momentary: its state goes back to off after each click.
ImageButton* makeImageButton(const QString& name, const QString& picture, QWidget* parent);
// The compare button: a momentary picture button that reports hovering to `delegate`.
MouseHoverButton* makeHoverButton(const QString& name, const QString& picture, const QString& hoverPicture,
                                  MouseHoverButtonDelegate* delegate, QWidget* parent);
// One of the three window buttons ("close", "min", "max"): "<base>-normal",
// "<base>-press" and "<base>-hover" as end caps.
ImageButton* makeWindowButton(const QString& name, const QString& pictureBase, QWidget* parent);
// A half of a segmented pair or row (Full/Mask, the colour-filter modes): a
// text button with the picture "<title>_icon_sel" or "<title>_icon_normal"; its
// look follows its checked state (see styleSegment). Only one of the segment
// buttons sharing a parent is checked.
CustomButton* makeSegmentButton(const QString& name, const QString& title, QWidget* parent);
// The selected look (accent fill, white title) or the unselected one (clear,
// grey title) of a segment button, with its grey border; rounded corners of 1.
void styleSegment(CustomButton* button, bool selected, bool rounded);
// A square tool button drawing `picture`, and `hoverPicture` under the pointer
// (paint and erase).
HighlightButton* makeToolButton(const QString& name, QWidget* parent);
void setToolButtonPictures(HighlightButton* button, const QString& picture, const QString& hoverPicture);

QAbstractButton* makePushButton(const QString& name, const QString& title, QWidget* parent);
QAbstractButton* makeSwitch(const QString& name, QWidget* parent);

PanelSlider* makeSlider(const QString& name, double minimum, double maximum, double value, QWidget* parent);
// A rounded number field sharing the one decimal-number formatter.
CustomTextField* makeTextField(const QString& name, QWidget* parent);
// The formatter every number field shares.
DecimalNumberValidator* decimalFormatter();
// A vertical scroll view with the thin CustomScroll scroller.
QScrollArea* makeScrollView(const QString& name, QWidget* parent);

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent);
QLabel* makeHeading(const QString& name, const QString& text, QWidget* parent);

// Tab runs over the toolbar, then the adjustment panel, then the brush bar.
// Call once the title bar sits in its window.
void setTabOrder(const MainScreenView& v);

// The maker the adjustment panel builds its controls with.
PanelControlMaker& panelMaker();

}  // namespace ControlFactory
