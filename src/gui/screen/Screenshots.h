#pragma once

#include "screen/ScreenExchange.h"
#include "screen/ScreenImage.h"
#include "screen/ScreenViewerHost.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// The screen viewer: asks the USB thread for the instrument's display, draws it in its frame,
// single or double size, saves it as Screenshot.bmp in the program folder and puts it on the
// clipboard. Everything else of the program it reaches through its host. It frees itself when
// closed.
class TfrmScreenshot : public QWidget
{
    Q_OBJECT
public:
    // A window of its own over owner (centred over it at first; nullptr: over the screen).
    TfrmScreenshot(ScreenViewerHost &host, QWidget *owner);
    ~TfrmScreenshot() override;

    // Captions, position and options from the settings; shows the window and reads the first
    // image (waits for it).
    void FormCreate();
    // Captions in the current language; the controls are placed again to fit them. The main
    // window calls it when the language changes.
    void SetCaptions();

    void BtnGetPictureClick();
    void CheckBoxDoubleClick();
    void BtnPenColorClick();
    void BtnBackgroundColorClick();
    void BtnSaveAsClick();
    // Gives up the wait for an image (Esc): a request that has not reached the instrument is
    // dropped; one under way runs to its end first.
    void AbandonWait();

    bool Waiting() const { return waiting_; }
    // The picture last drawn (null before the first).
    const QImage &Picture() const { return picture_; }
    // Colour numbers (red in the low byte) of the monochrome display.
    std::uint32_t PenColor() const { return penColor_; }
    std::uint32_t BackgroundColor() const { return backgroundColor_; }
    QString ImageFile() const { return imageFile_; }

    // Controls, named as in the window's design.
    QFrame *Bevel1;
    QLabel *DeviceScreenShot128x64Image, *DeviceScreenShot2x128x64Image, *DeviceScreenShot320x240Image,
        *DeviceScreenShot2x320x240Image, *DeviceScreenShot240x320Image, *DeviceScreenShot2x240x320Image;
    QLabel *CurrentImage = nullptr;
    QCheckBox *CheckBoxDouble;
    QPushButton *BtnGetPicture, *BtnPenColor, *BtnBackgroundColor, *BtnClose, *BtnSaveAs;

    // Window size before the first image.
    static constexpr int DesignWidth = 190;
    static constexpr int DesignHeight = 230;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ShowMonoImage();
    void ShowColourImage();
    void ApplyLayout(ScreenShape shape, bool doubled);
    void PlaceControls();
    void RenderMono();
    void ShowPicture(const ScreenPicture &picture);
    void SaveAndCopy();
    void FormActivate();
    void FormClose();
    QSize Screen() const;

    ScreenViewerHost &host_;
    std::shared_ptr<ScreenRequest> request_;
    ScreenShape shape_ = ScreenShape::Mono; // of the layout in use
    bool doubled_ = false;
    MonoMatrix mono_{};
    bool haveMono_ = false;
    bool monoDoubled_ = false;
    std::uint32_t penColor_ = 0;
    std::uint32_t backgroundColor_ = 0;
    QString imageFile_;
    QImage picture_;
    bool creating_ = false;
    bool waiting_ = false;
    bool abandon_ = false;
    bool closeAfterWait_ = false;
};
