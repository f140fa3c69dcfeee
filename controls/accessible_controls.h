#pragma once

// What a screen reader hears of the custom controls. Qt describes its own
// widgets; these describe the ones drawn here, so that each reports the role a
// person expects and, for sliders, the value they show:
//  - ImageButton (toolbar, reset and window buttons): a push button named by
//    its accessible name, else its title, else its tooltip; a press clicks it.
//    It is checkable only underneath, so it reports no checked state.
//  - CustomSlider: a slider whose value, range and step are in the units the
//    person sees (CustomSlider::valueScale()), with the value as its text.
//  - CustomButton: a radio button when it is one of an exclusive row (the
//    colour-filter modes, Full and Mask), else a push button.
//  - HighlightButton: a radio button when checkable (Paint and Erase), else
//    a push button.
//  - SwitchButton: a check box.
namespace AccessibleControls {

// Installs the descriptions once for the whole program; call after the
// QApplication exists. Calling it again does nothing.
void install();

}  // namespace AccessibleControls
