/*
 * Reads the device's screen through the host's request exchange, shows it and passes each shown
 * picture on to a file and the clipboard. BtnGetPictureClick posts the shared request_ and waits
 * in a loop that goes on handling events, so the window can be asked to close, or even be deleted,
 * in the middle; waiting_, abandon_ and closeAfterWait_ carry that state between the handlers. The
 * size of the answer decides between monochrome and colour, ApplyLayout picks the matching label
 * and ShowPicture fills it. FormCreate is a separate step after the constructor: it restores the
 * settings and starts the first reading.
 */
#include "Screenshots.h"

#include "app/Profile.h"
#include "app/ReplacingFile.h"
#include "app/TextPair.h"
#include "device/UsbThread.h"
#include "project/ProjectTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace
{

const QString SecScreenshot = QStringLiteral("Screenshot");

const TextPair TextCaption{"Экран прибора", "Screenshot"};
const TextPair TextGetPicture{"Считать образ экрана", "Read the screen image"};
const TextPair TextPenColor{"Цвет чернил", "Ink color"};
const TextPair TextBackgroundColor{"Цвет фона", "Background"};
const TextPair TextClose{"Закрыть", "Close"};
const TextPair TextDouble{"Двойной размер", "Double size"};
const TextPair TextSaveAs{"Сохранить как...", "Save as..."};
const TextPair TextSaveAsCaption{"Сохранить образ экрана", "Save the screen image"};
const TextPair TextSaveAsFilter{"Рисунок PNG (*.png)|*.png|Рисунок BMP (*.bmp)|*.bmp",
                                "PNG picture (*.png)|*.png|BMP picture (*.bmp)|*.bmp"};
const TextPair TextSavedAs{"Образ экрана сохранен в файл ", "The screen image is saved to file "};

// Colour numbers as the settings store them. They are not Qt pixel values: PixelFromColourNumber
// and ColourNumberFromPixel convert between the two. The defaults stand in for a missing setting,
// Blue and White for one that is not a number.
constexpr std::uint32_t DefaultPen = 2436127;
constexpr std::uint32_t DefaultBackground = 15395553;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr int ButtonHeight = 25;
constexpr int ColourButtonWidth = 80;

// A colour number from the settings; not an integer gives the fallback.
std::uint32_t ColourSetting(const QString &text, std::uint32_t fallback)
{
    // The text is read as a signed integer and cut to 24 bits, so "-1" becomes 0xFFFFFF, while a
    // number above 2147483647 fails to parse and gives the fallback.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::uint32_t(value) & 0xFFFFFFu : fallback;
}

// Copies row by row into an image that owns its pixels, so the picture may go afterwards. It must
// hold width * height pixels of 32 bits, the pixel size of Format_RGB32.
QImage ToImage(const ScreenPicture &picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + std::size_t(y) * std::size_t(picture.width),
                    std::size_t(picture.width) * sizeof(std::uint32_t));
    return image;
}

// Writes the image through a temporary file beside the target, which replaces the target only
// when complete (a device or a pipe is written straight into).
bool SaveImage(const QImage &image, const QString &path, const char *format)
{
    // The steps stop at the first failure, so a file that could not be opened or fully written is
    // not committed.
    TargetFile file(path);
    return file.Open() && image.save(&file, format) && file.Commit();
}

// The label stays hidden and tiny until ApplyLayout selects it by its object name.
QLabel *NewImage(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(24, 8, 1, 1);
    label->hide();
    return label;
}

// A caption longer than its button gets a smaller font rather than being cut off.
void FitCaption(QPushButton *button, int width)
{
    // Starts from the parent's font, not the button's own, so that repeated calls do not shrink an
    // already reduced font further. It goes down by half a point at a time and stops at about 6
    // points even if the caption is still too wide.
    QFont font = button->parentWidget()->font();
    const int padding = 12;
    while (QFontMetrics(font).horizontalAdvance(button->text()) + padding > width && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    button->setFont(font);
}

QPushButton *NewButton(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmScreenshot::TfrmScreenshot(ScreenViewerHost &host, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      host_(host), request_(std::make_shared<ScreenRequest>())
{
    // The object is deleted once it has closed, so code that lets events run must check that it
    // still exists before touching a member.
    setObjectName(QStringLiteral("frmScreenshot"));
    setAttribute(Qt::WA_DeleteOnClose);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(24, 8, MonoColumns, MonoRows);
    // The object names of these six labels have to match the image names LayoutOf returns, as
    // ApplyLayout compares them to find the one to show.
    DeviceScreenShot128x64Image = NewImage(this, "DeviceScreenShot128x64Image");
    DeviceScreenShot2x128x64Image = NewImage(this, "DeviceScreenShot2x128x64Image");
    DeviceScreenShot320x240Image = NewImage(this, "DeviceScreenShot320x240Image");
    DeviceScreenShot2x320x240Image = NewImage(this, "DeviceScreenShot2x320x240Image");
    DeviceScreenShot240x320Image = NewImage(this, "DeviceScreenShot240x320Image");
    DeviceScreenShot2x240x320Image = NewImage(this, "DeviceScreenShot2x240x320Image");
    CheckBoxDouble = new QCheckBox(this);
    CheckBoxDouble->setObjectName(QStringLiteral("CheckBoxDouble"));
    BtnGetPicture = NewButton(this, "BtnGetPicture");
    BtnPenColor = NewButton(this, "BtnPenColor");
    BtnBackgroundColor = NewButton(this, "BtnBackgroundColor");
    BtnClose = NewButton(this, "BtnClose");
    BtnSaveAs = NewButton(this, "BtnSaveAs");
    BtnSaveAs->setEnabled(false);

    connect(CheckBoxDouble, &QCheckBox::clicked, this, &TfrmScreenshot::CheckBoxDoubleClick);
    connect(BtnGetPicture, &QPushButton::clicked, this, &TfrmScreenshot::BtnGetPictureClick);
    connect(BtnPenColor, &QPushButton::clicked, this, &TfrmScreenshot::BtnPenColorClick);
    connect(BtnBackgroundColor, &QPushButton::clicked, this, &TfrmScreenshot::BtnBackgroundColorClick);
    connect(BtnSaveAs, &QPushButton::clicked, this, &TfrmScreenshot::BtnSaveAsClick);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);

    setFixedSize(DesignWidth, DesignHeight);
    // Also sets CurrentImage, which the next line already uses. The label is hidden again because
    // there is no picture yet.
    ApplyLayout(ScreenShape::Mono, false);
    CurrentImage->hide();
}

TfrmScreenshot::~TfrmScreenshot() = default;

QSize TfrmScreenshot::Screen() const
{
    return host_.ScreenSize();
}

void TfrmScreenshot::FormCreate()
{
    // Stays set until the first reading has ended; meanwhile CheckBoxDoubleClick returns without
    // doing anything.
    creating_ = true;
    SetCaptions();
    ApplyLayout(ScreenShape::Mono, false);
    CurrentImage->hide();

    ProfileFile &ini = host_.Settings();
    const QSize screen = Screen();
    const QRect owner = parentWidget() ? parentWidget()->frameGeometry() : QRect(QPoint(), screen);
    bool ok = false;
    // A stored position that is missing or not a number gives way to the middle of the owner: an
    // owner at 100 that is 1000 wide and a window of 300 give 350 + 100 = 450. Either value is
    // then brought back onto the screen.
    int left = ini.Read(SecScreenshot, QStringLiteral("Left"), QString(), 10).toInt(&ok);
    if (!ok)
        left = (owner.width() - width()) / 2 + owner.left();
    if (left > screen.width() - width())
        left = screen.width() - width();
    else if (left < 0)
        left = 0;
    int top = ini.Read(SecScreenshot, QStringLiteral("Top"), QString(), 10).toInt(&ok);
    if (!ok)
        top = (owner.height() - height()) / 2 + owner.top();
    if (top > screen.height() - height())
        top = screen.height() - height() - 25;
    else if (top < 0)
        top = 0;
    move(left, top);

    // Only the first letter counts: CheckBoxDoubleClick writes Yes or No, and a missing entry
    // reads as N.
    CheckBoxDouble->setChecked(ini.Read(SecScreenshot, QStringLiteral("Double"), QStringLiteral("N"), 10)
                                   .startsWith(QLatin1Char('Y')));
    penColor_ = ColourSetting(
        ini.Read(SecScreenshot, QStringLiteral("PenColor"), QString::number(DefaultPen), 20), Blue);
    backgroundColor_ = ColourSetting(
        ini.Read(SecScreenshot, QStringLiteral("BackgroundColor"), QString::number(DefaultBackground), 20),
        White);
    // Set before the first reading, because SaveAndCopy writes each shown picture there.
    imageFile_ = QDir(host_.ProgramFolder()).filePath(QStringLiteral("Screenshot.bmp"));

    // Shown while the first image comes, so that the wait can be seen, given up and closed.
    show();
    // The reading handles events, in which the window may be deleted, so creating_ is touched only
    // if the window is still there.
    QPointer<TfrmScreenshot> self(this);
    BtnGetPictureClick();
    if (self)
        creating_ = false;
}

void TfrmScreenshot::SetCaptions()
{
    setWindowTitle(TextCaption());
    CheckBoxDouble->setText(TextDouble());
    BtnGetPicture->setText(TextGetPicture());
    BtnPenColor->setText(TextPenColor());
    BtnBackgroundColor->setText(TextBackgroundColor());
    BtnClose->setText(TextClose());
    BtnSaveAs->setText(TextSaveAs());
    // The widths follow the captions, so the controls are placed again after the texts change.
    PlaceControls();
}

// Asks for the screen and waits for the answer without freezing the window. Events are handled
// inside the loop, so this method can be entered again; waiting_ turns such calls away.
void TfrmScreenshot::BtnGetPictureClick()
{
    if (waiting_)
        return;
    waiting_ = true;
    abandon_ = false;
    BtnGetPicture->setEnabled(false);
    BtnClose->setEnabled(false);

    // The members may vanish during the loop, so what it needs afterwards is held in locals.
    QPointer<TfrmScreenshot> self(this);
    const std::shared_ptr<ScreenRequest> request = request_; // alive for the whole wait
    ScreenExchange &exchange = host_.Screens();
    bool posted = false;
    bool cancelSent = false;
    for (;;) {
        // A request of another viewer goes first: its end is taken here too.
        exchange.Poll(1);
        // Post may refuse, for instance while another request is under way, so it is tried again
        // on each turn until it succeeds or the wait is given up.
        if (!posted && !abandon_)
            posted = exchange.Post(request);
        if (posted && request->state != ScreenRequest::State::Waiting)
            break;
        // Given up before the exchange took the request: there is nothing to cancel, so the loop
        // can end at once.
        if (!posted && abandon_)
            break;
        // Fetched anew on each turn, because the events handled below may change which thread
        // there is, if any.
        USBThread *thread = host_.UsbThread();
        if (posted && thread && thread->isFinished())
            exchange.DropIfNobodyServes([] { return false; }); // the thread has ended: nobody serves it
        // Cancelling does not end the loop. It is sent once, and the wait goes on until the
        // request leaves the Waiting state, so that the buffer is no longer being filled when the
        // window goes on.
        if (posted && abandon_ && !cancelSent) {
            cancelSent = true;
            if (thread && thread->isRunning())
                thread->CancelRequest(); // the thread drops it and sets its failure event
            else
                exchange.DropIfNobodyServes([] { return false; });
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!self)
            return; // the window went meanwhile (with its owner, or alone); the exchange keeps the buffer
                    // until the thread is done
    }

    if (abandon_ && request->state != ScreenRequest::State::Completed)
        host_.StatusMessage(TextWaitAbandoned());
    // An answer that was completed is shown even if the user had given up in the meantime. A size
    // equal to ScreenBufferSize means a colour screen, another size above 0 a monochrome one, and
    // 0 shows nothing.
    if (request->state == ScreenRequest::State::Completed) {
        if (request->size == ScreenBufferSize)
            ShowColourImage();
        else if (request->size != 0)
            ShowMonoImage();
    }
    // Has to be cleared before close, or closeEvent would refuse again and merely ask for another
    // end of the wait.
    waiting_ = false;
    BtnGetPicture->setEnabled(true);
    BtnClose->setEnabled(true);
    if (closeAfterWait_)
        close();
}

// Only raises the flag; the loop in BtnGetPictureClick sees it on its next turn and does the
// cancelling.
void TfrmScreenshot::AbandonWait()
{
    if (waiting_)
        abandon_ = true;
}

// Sizes the window for the shape and shows the one label that belongs to it. CurrentImage changes
// here, so this must run before ShowPicture.
void TfrmScreenshot::ApplyLayout(ScreenShape shape, bool doubled)
{
    shape_ = shape;
    doubled_ = doubled;
    const ScreenLayout layout = LayoutOf(shape, doubled);
    setFixedSize(layout.windowWidth, layout.windowHeight);
    Bevel1->setGeometry(24, 8, layout.imageWidth, layout.imageHeight);
    for (QLabel *image :
         {DeviceScreenShot128x64Image, DeviceScreenShot2x128x64Image, DeviceScreenShot320x240Image,
          DeviceScreenShot2x320x240Image, DeviceScreenShot240x320Image, DeviceScreenShot2x240x320Image}) {
        if (image->objectName() == QLatin1String(layout.imageName)) {
            CurrentImage = image;
            image->setGeometry(24, 8, layout.imageWidth, layout.imageHeight);
            image->show();
        } else {
            image->hide();
        }
    }
    PlaceControls();
}

// The check box and the buttons below the image, centred; their widths follow their captions.
void TfrmScreenshot::PlaceControls()
{
    const ScreenLayout layout = LayoutOf(shape_, doubled_);
    const int c = layout.windowWidth / 2;
    const int getWidth =
        qBound(120, fontMetrics().horizontalAdvance(BtnGetPicture->text()) + 24, layout.windowWidth - 8);
    const int boxWidth = qMin(CheckBoxDouble->sizeHint().width(), layout.windowWidth - 8);
    // An image 64 high puts the check box at 80, the read button at 104, the colour buttons at
    // 136, Close at 168 and Save as at 200. Without the colour buttons the last two move up to 136
    // and 168.
    const int boxTop = layout.imageHeight + 16;
    const int getTop = boxTop + 24;
    CheckBoxDouble->setGeometry(c - boxWidth / 2, boxTop, boxWidth, CheckBoxDouble->sizeHint().height());
    BtnGetPicture->setGeometry(c - getWidth / 2, getTop, getWidth, ButtonHeight);
    FitCaption(BtnGetPicture, getWidth);
    int closeTop = getTop + 32;
    const bool mono = shape_ == ScreenShape::Mono;
    // The two colours apply to monochrome pictures alone; a colour screen brings its own.
    BtnPenColor->setVisible(mono);
    BtnBackgroundColor->setVisible(mono);
    if (mono) {
        const int colourTop = getTop + 32;
        BtnPenColor->setGeometry(c - ColourButtonWidth - 5, colourTop, ColourButtonWidth, ButtonHeight);
        BtnBackgroundColor->setGeometry(c + 5, colourTop, ColourButtonWidth, ButtonHeight);
        FitCaption(BtnPenColor, ColourButtonWidth);
        FitCaption(BtnBackgroundColor, ColourButtonWidth);
        closeTop = colourTop + 32;
    }
    BtnClose->setGeometry(c - getWidth / 2, closeTop, getWidth, ButtonHeight);
    BtnSaveAs->setGeometry(c - getWidth / 2, closeTop + 32, getWidth, ButtonHeight);
}

void TfrmScreenshot::ShowMonoImage()
{
    // Remembered apart from the check box, so that a later redraw in other colours keeps the size
    // the layout was made for.
    monoDoubled_ = CheckBoxDouble->isChecked();
    ApplyLayout(ScreenShape::Mono, monoDoubled_);
    // The reported size is held to the buffer's length, so that decoding does not read past its
    // end. The decoded screen is kept, which lets the colours change without asking the device
    // again.
    mono_ =
        DecodeMono(request_->buffer.data(), std::min<std::size_t>(request_->size, request_->buffer.size()));
    haveMono_ = true;
    RenderMono();
}

void TfrmScreenshot::RenderMono()
{
    if (!haveMono_)
        return; // no monochrome image to draw yet
    // The leading :: reaches the free function; without it the name would mean this method.
    ShowPicture(::RenderMono(mono_, PixelFromColourNumber(penColor_), PixelFromColourNumber(backgroundColor_),
                             monoDoubled_));
}

void TfrmScreenshot::ShowColourImage()
{
    // The check box is read when the picture arrives, so a click during the wait takes effect
    // here.
    const bool doubled = CheckBoxDouble->isChecked();
    ApplyLayout(ColourShape(request_->generation), doubled);
    ShowPicture(DecodeColour(request_->buffer.data(), request_->generation, doubled));
}

// Common end of both kinds of picture. picture_ is kept because Save as writes it later, and the
// button is enabled only from the first picture on.
void TfrmScreenshot::ShowPicture(const ScreenPicture &picture)
{
    picture_ = ToImage(picture);
    CurrentImage->setPixmap(QPixmap::fromImage(picture_));
    BtnSaveAs->setEnabled(true);
    SaveAndCopy();
}

void TfrmScreenshot::SaveAndCopy()
{
    // A file that cannot be written is told in the status line, and the picture still goes to the
    // clipboard. An empty path skips the file.
    if (!imageFile_.isEmpty() && !SaveImage(picture_, imageFile_, "BMP"))
        host_.StatusMessage(ProjectText::CantSaveFile.Text() + QDir::toNativeSeparators(imageFile_));
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture_);
}

// The new size is not made from the picture at hand: the screen is read again and drawn at that
// size.
void TfrmScreenshot::CheckBoxDoubleClick()
{
    if (creating_)
        return;
    host_.Settings().Write(SecScreenshot, QStringLiteral("Double"),
                           CheckBoxDouble->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
    // While an image is coming it is drawn at the size now chosen.
    if (!waiting_)
        BtnGetPictureClick();
}

void TfrmScreenshot::BtnPenColorClick()
{
    const QColor chosen = host_.ChooseColour(this, QColor(QRgb(PixelFromColourNumber(penColor_))));
    // A cancelled dialog gives an invalid colour and leaves the number as it was. The picture is
    // redrawn all the same, which also writes the file and the clipboard again.
    if (chosen.isValid())
        penColor_ = ColourNumberFromPixel(chosen.rgb());
    RenderMono();
    host_.Settings().Write(SecScreenshot, QStringLiteral("PenColor"), QString::number(penColor_));
}

void TfrmScreenshot::BtnBackgroundColorClick()
{
    const QColor chosen = host_.ChooseColour(this, QColor(QRgb(PixelFromColourNumber(backgroundColor_))));
    if (chosen.isValid())
        backgroundColor_ = ColourNumberFromPixel(chosen.rgb());
    RenderMono();
    // Stored as a decimal number, the form ColourSetting reads back.
    host_.Settings().Write(SecScreenshot, QStringLiteral("BackgroundColor"),
                           QString::number(backgroundColor_));
}

void TfrmScreenshot::BtnSaveAsClick()
{
    if (picture_.isNull())
        return;
    const QString path = host_.ChooseFileToWrite(
        this, TextSaveAsCaption(), QDir(host_.ProgramFolder()).filePath(QStringLiteral("Screenshot.png")),
        TextSaveAsFilter(), {QStringLiteral("png"), QStringLiteral("bmp")});
    if (path.isEmpty())
        return;
    // The suffix alone chooses the format, in either case of letters: "SCREEN.BMP" is written as
    // BMP, and anything but bmp as PNG.
    const bool bmp = QFileInfo(path).suffix().toLower() == QLatin1String("bmp");
    if (SaveImage(picture_, path, bmp ? "BMP" : "PNG"))
        host_.StatusMessage(TextSavedAs() + QDir::toNativeSeparators(path));
    else
        host_.StatusMessage(ProjectText::CantSaveFile.Text() + QDir::toNativeSeparators(path));
}

// Brings a window that has strayed over an edge back when it becomes active: on a screen 1920
// wide, a window of 300 at 1800 moves to 1620. It is moved only if the position really changes.
void TfrmScreenshot::FormActivate()
{
    const QSize screen = Screen();
    int left = x(), top = y();
    if (left < 0)
        left = 0;
    else if (left > screen.width() - width())
        left = screen.width() - width();
    if (top < 0)
        top = 0;
    else if (top > screen.height() - height())
        top = screen.height() - height();
    if (left != x() || top != y())
        move(left, top);
}

// Runs only when a close is accepted, so a close put off by a running wait stores no position.
void TfrmScreenshot::FormClose()
{
    host_.Settings().Write(SecScreenshot, QStringLiteral("Left"), QString::number(x()));
    host_.Settings().Write(SecScreenshot, QStringLiteral("Top"), QString::number(y()));
    BtnGetPicture->setEnabled(false);
    BtnPenColor->setEnabled(false);
    BtnBackgroundColor->setEnabled(false);
}

void TfrmScreenshot::closeEvent(QCloseEvent *event)
{
    if (waiting_) {
        // The USB thread may still be filling the buffer: the window goes when the wait has ended.
        closeAfterWait_ = true;
        AbandonWait();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmScreenshot::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        host_.ShowHelp();
        return;
    }
    // Escape gives up a running wait and leaves the window open; at other times the key takes its
    // usual way.
    if (event->key() == Qt::Key_Escape && waiting_) {
        AbandonWait();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmScreenshot::changeEvent(QEvent *event)
{
    // The event comes both when the window gains and when it loses activation; only gaining it
    // matters here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QWidget::changeEvent(event);
}
