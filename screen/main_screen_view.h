#pragma once

#include <array>
#include <vector>

class CustomButton;
class CustomTextField;
class HighlightButton;
class ImageButton;
class MouseHoverButton;
class MouseHoverButtonDelegate;
class PanelSlider;
class QAbstractButton;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QWidget;
class TitleBarView;

// Every view and control of the main screen, built once by the control
// factory. The controller reaches its widgets through these pointers, never
// by name; the widgets still carry their names as object names.
struct MainScreenView {
    static constexpr int kSidebarWidth = 300;
    static constexpr int kBottomHeight = 38;
    static constexpr int kProgressStripHeight = 3;

    QWidget* root = nullptr;  // "MainScreenViewController"
    QWidget* mainBG = nullptr;
    QLabel* imageVwBG = nullptr;

    // Title bar, owned by `root` until the header set-up moves it into the window.
    TitleBarView* vwTopContainer = nullptr;
    QWidget* headerBG = nullptr;
    QLabel* lblAppTitle = nullptr;
    QWidget* vwMenuSlot = nullptr;  // where the window's menu bar goes
    ImageButton* btnCloseWindow = nullptr;
    ImageButton* btnMinimizeWindow = nullptr;
    ImageButton* btnZoomWindow = nullptr;
    ImageButton* btnAddPhoto = nullptr;
    ImageButton* btnExport = nullptr;
    ImageButton* btnShareService = nullptr;
    ImageButton* btnPreviousStep = nullptr;
    ImageButton* btnNextStep = nullptr;
    ImageButton* btnResetSteps = nullptr;
    MouseHoverButton* btnTogglePreview = nullptr;

    // Main area and preview.
    QWidget* vwMainContainer = nullptr;
    QWidget* vwPreviewContainer = nullptr;
    QWidget* vwImageContainer = nullptr;
    QLabel* imgPreviewPhoto = nullptr;
    QWidget* vwDenoisedPreview = nullptr;
    QLabel* imgFilteredImgVW = nullptr;
    QWidget* touchDrawvw = nullptr;
    QLabel* txtAddPhoto = nullptr;
    QProgressBar* progressBar = nullptr;

    // Information bar with the mask and brush controls.
    struct BrushControl {
        QLabel* label = nullptr;
        PanelSlider* slider = nullptr;
        CustomTextField* field = nullptr;
    };
    QWidget* vwBottom = nullptr;
    QLabel* txtFileInfo = nullptr;
    CustomButton* btnFullImg = nullptr;
    CustomButton* btnDrawMask = nullptr;
    HighlightButton* btnPaint = nullptr;
    HighlightButton* btnEraser = nullptr;
    BrushControl brushDiameter;
    BrushControl brushHardness;

    // Adjustment sidebar; the panel's controls in the order of its tables.
    QWidget* vwSidebarBackdrop = nullptr;
    QWidget* vwSidebarSetting = nullptr;
    QScrollArea* scrollViewSetting = nullptr;
    QWidget* vwSettings = nullptr;
    std::vector<PanelSlider*> sliders;                // panelRows()
    std::vector<QLineEdit*> textFields;               // panelRows()
    std::vector<QAbstractButton*> switches;           // panelSwitches()
    std::vector<QAbstractButton*> colorFilterButtons; // colorFilterButtons()

    // Sheets.
    QDialog* winNewImageProgress = nullptr;
    QProgressBar* nwImgProgressBar = nullptr;
    QLabel* lblNewImgProgressbar = nullptr;

    // Places the views for the root's size.
    void layout();
    // The preview container centred in the main area, at most 1500 x 1200.
    void fitPreviewContainer();
    // The empty screen: the hint, no preview, no panel, nothing to save or step through.
    void showEmptyState();
    // A photo has just opened: the panel and the preview show, the history
    // buttons wait for its first step.
    void showOpenedState();
    // Full and Mask (and with them the brush) act only while a photo is open.
    void setMaskAvailable(bool available);

    std::array<ImageButton*, 3> windowButtons() const { return {btnCloseWindow, btnMinimizeWindow, btnZoomWindow}; }
    std::array<BrushControl, 2> brushControls() const { return {brushDiameter, brushHardness}; }
};

namespace ControlFactory {

// Builds the whole screen under a new root widget; `hoverDelegate` hears the
// compare button's hovering.
MainScreenView buildMainScreenView(MouseHoverButtonDelegate* hoverDelegate);

}  // namespace ControlFactory
