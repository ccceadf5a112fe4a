#include "ReportPainter.h"

#include "app/ReplacingFile.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>

namespace
{
constexpr int MeasureDpi = 1200;
constexpr double MmPerInch = 25.4;
constexpr double FrameWidthMm = 0.26;

// Lays the text out in lines of at most width device pixels: wrapped at words, and inside words
// that are too long, when wrap is set; broken at line feeds only otherwise. Returns the height.
double LayLines(QTextLayout &tl, double width, bool wrap, Qt::Alignment align)
{
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(align);
    tl.setTextOption(option);
    tl.setCacheEnabled(true);
    double y = 0;
    tl.beginLayout();
    for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl.endLayout();
    return y;
}

QString LayoutText(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
} // namespace

QFont ReportQFont(const ReportFont &font)
{
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)substituted;
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

struct FontMeasure::Device {
    QImage image{1, 1, QImage::Format_Mono};
    Device()
    {
        const int dpm = int(std::lround(MeasureDpi / MmPerInch * 1000));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    double PxPerMm() const { return image.logicalDpiX() / MmPerInch; }
};

FontMeasure::FontMeasure() : device_(new Device) {}

FontMeasure::~FontMeasure()
{
    delete device_;
}

double FontMeasure::TextWidth(const ReportFont &font, const QString &text)
{
    QTextLayout tl(LayoutText(text), ReportQFont(font), &device_->image);
    LayLines(tl, 1e9, false, Qt::AlignLeft);
    double w = 0;
    for (int i = 0; i < tl.lineCount(); ++i)
        w = std::max(w, tl.lineAt(i).naturalTextWidth());
    return w / device_->PxPerMm();
}

double FontMeasure::TextHeight(const ReportFont &font, const QString &text, double width, bool wrap)
{
    QTextLayout tl(LayoutText(text), ReportQFont(font), &device_->image);
    return LayLines(tl, width * device_->PxPerMm(), wrap, Qt::AlignLeft) / device_->PxPerMm();
}

void PaintReportPage(QPainter &painter, const ReportPage &page, const ReportLayout *layout)
{
    static const std::vector<ReportFigure> none;
    PaintReportPage(painter, page, layout ? layout->figures : none);
}

void PaintReportPage(QPainter &painter, const ReportPage &page, const std::vector<ReportFigure> &figures)
{
    QPaintDevice *device = painter.device();
    const double px = device->logicalDpiX() / MmPerInch;
    const double py = device->logicalDpiY() / MmPerInch;
    const auto toDevice = [&](const QRectF &mm) {
        return QRectF(mm.left() * px, mm.top() * py, mm.width() * px, mm.height() * py);
    };
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(FrameWidthMm * px);
    pen.setJoinStyle(Qt::MiterJoin);
    for (const ReportBand &band : page.bands) {
        for (const ReportCell &cell : band.cells) {
            const QRectF rect = toDevice(cell.rect);
            if (cell.figure >= 0) {
                if (std::size_t(cell.figure) < figures.size() && figures[std::size_t(cell.figure)]) {
                    painter.save();
                    figures[std::size_t(cell.figure)](painter, rect);
                    painter.restore();
                }
                continue;
            }
            if (!cell.text.isEmpty()) {
                const Qt::Alignment h = cell.align == CellAlign::Left ? Qt::AlignLeft : Qt::AlignHCenter;
                const QRectF inner =
                    rect.adjusted(CellGapX * px, CellGapY * py, -CellGapX * px, -CellGapY * py);
                QTextLayout tl(LayoutText(cell.text), QFont(ReportQFont(cell.font), device), device);
                const double height = LayLines(tl, inner.width(), cell.wrap, h);
                // Vertically centred; text taller than its cell (a cut band) starts at the top.
                const double top = inner.top() + std::max(0.0, (inner.height() - height) / 2);
                painter.setClipRect(rect);
                painter.setPen(Qt::black);
                tl.draw(&painter, QPointF(inner.left(), top));
                painter.setClipping(false);
            }
            if (cell.frame) {
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
        }
    }
    painter.restore();
}

namespace
{
// Paints the pages that next gives (nullptr: no more) into a PDF file, one sheet each.
bool WritePdfPages(const QString &path, const QString &title, QPagedPaintDevice::PdfVersion version,
                   const std::function<const ReportPage *()> &next, const std::vector<ReportFigure> &figures)
{
    // Painted into a temporary file beside the target, which replaces it only when complete.
    ReplacingFile file(path);
    if (!file.Open())
        return false;
    QPdfWriter writer(&file);
    writer.setPdfVersion(version);
    writer.setResolution(MeasureDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ZARNEX"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    bool first = true;
    for (const ReportPage *page = next(); page; page = next()) {
        if (!first && !writer.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        PaintReportPage(painter, *page, figures);
    }
    return painter.end() && file.Commit();
}
} // namespace

bool WriteReportPdf(const ReportLayout &layout, const QString &path, const QString &title,
                    QPagedPaintDevice::PdfVersion version)
{
    std::size_t p = 0;
    return WritePdfPages(
        path, title, version, [&]() { return p < layout.pages.size() ? &layout.pages[p++] : nullptr; },
        layout.figures);
}

bool WriteReportPdf(ReportPager &pager, const QString &path, const QString &title,
                    QPagedPaintDevice::PdfVersion version)
{
    ReportPage page;
    return WritePdfPages(
        path, title, version,
        [&]() -> const ReportPage * {
            if (pager.AtEnd())
                return nullptr;
            page = pager.Next();
            return &page;
        },
        pager.Figures());
}
