#include "ReportPainter.h"

#include "app/ReplacingFile.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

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

// A text of one line in the report font alone is as high as any other such text. Which characters
// keep a text so, their glyphs and their advances, are learnt once per font; a text of them alone is
// measured from their advances, and painted from its glyphs, instead of being laid out, when it fits
// the width with room to spare.
struct MeasureFont {
    ReportFont report;
    QFont font; // of the device
    QRawFont raw;
    double lineHeight = 0; // px, of a line in this font alone
    double ascent = 0;     // px, from the line's top to its baseline

    MeasureFont(const ReportFont &r, QPaintDevice *device)
        : report(r), font(ReportQFont(r), device), raw(QRawFont::fromFont(font))
    {
        QTextLayout one(QStringLiteral("0"), font, device);
        lineHeight = LayLines(one, 1e9, false, Qt::AlignLeft);
        if (one.lineCount() > 0)
            ascent = one.lineAt(0).ascent();
    }

    // The text's width on one line in px; -1 when it has a character that needs the whole layout.
    // The glyphs and their positions from the line's start are added when asked for.
    double SimpleWidth(const QString &text, QList<quint32> *glyphs = nullptr,
                       QList<QPointF> *positions = nullptr)
    {
        if (!raw.isValid())
            return -1;
        double width = 0;
        for (const QChar c : text) {
            auto it = glyph_.constFind(c.unicode());
            if (it == glyph_.cend())
                it = glyph_.insert(c.unicode(), GlyphOf(c));
            if (it->advance < 0)
                return -1;
            if (glyphs) {
                glyphs->append(it->index);
                positions->append(QPointF(width, 0));
            }
            width += it->advance;
        }
        return width;
    }
    // Whether a text of that width surely stays on one line of width px (room for the rounding
    // of each glyph's position).
    static bool FitsOneLine(double simpleWidth, double width) { return simpleWidth * 1.02 + 2 < width; }

private:
    struct Glyph {
        quint32 index = 0;
        double advance = -1; // -1: a character that needs the whole layout
    };
    QHash<char16_t, Glyph> glyph_;

    Glyph GlyphOf(QChar c) const
    {
        switch (c.category()) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Number_DecimalDigit:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Other:
        case QChar::Separator_Space:
            break;
        default: // marks, controls, line breaks, surrogates and the like
            return {};
        }
        const QChar::Script script = c.script();
        if (script != QChar::Script_Common && script != QChar::Script_Latin &&
            script != QChar::Script_Cyrillic)
            return {};
        if (!raw.supportsCharacter(c))
            return {};
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
        if (glyphs.size() != 1)
            return {};
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        if (advances.isEmpty())
            return {};
        return {glyphs.front(), advances.front().x()};
    }
};

struct FontMeasure::Device {
    QImage image{1, 1, QImage::Format_Mono};
    std::vector<std::unique_ptr<MeasureFont>> fonts;
    Device()
    {
        const int dpm = int(std::lround(MeasureDpi / MmPerInch * 1000));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    double PxPerMm() const { return image.logicalDpiX() / MmPerInch; }

    MeasureFont &FontOf(const ReportFont &font)
    {
        for (const auto &f : fonts)
            if (f->report == font)
                return *f;
        fonts.push_back(std::make_unique<MeasureFont>(font, &image));
        return *fonts.back();
    }
};

FontMeasure::FontMeasure() : device_(new Device) {}

FontMeasure::~FontMeasure()
{
    delete device_;
}

double FontMeasure::TextWidth(const ReportFont &font, const QString &text)
{
    QTextLayout tl(LayoutText(text), device_->FontOf(font).font, &device_->image);
    LayLines(tl, 1e9, false, Qt::AlignLeft);
    double w = 0;
    for (int i = 0; i < tl.lineCount(); ++i)
        w = std::max(w, tl.lineAt(i).naturalTextWidth());
    return w / device_->PxPerMm();
}

double FontMeasure::TextHeight(const ReportFont &font, const QString &text, double width, bool wrap)
{
    MeasureFont &f = device_->FontOf(font);
    const double widthPx = width * device_->PxPerMm();
    if (!text.isEmpty()) {
        const double simple = f.SimpleWidth(text);
        if (simple >= 0 && (!wrap || MeasureFont::FitsOneLine(simple, widthPx)))
            return f.lineHeight / device_->PxPerMm();
    }
    QTextLayout tl(LayoutText(text), f.font, &device_->image);
    return LayLines(tl, widthPx, wrap, Qt::AlignLeft) / device_->PxPerMm();
}

namespace
{
// The report font at the device's resolution, kept for the pages that follow (the last few
// resolutions: a PDF's, and the preview's at its zoom).
MeasureFont &PaintFontOf(const ReportFont &font, QPaintDevice *device)
{
    struct Kept {
        int dpiX, dpiY;
        std::unique_ptr<MeasureFont> font;
    };
    thread_local std::vector<Kept> kept;
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    for (const Kept &k : kept)
        if (k.dpiX == dpiX && k.dpiY == dpiY && k.font->report == font)
            return *k.font;
    constexpr std::size_t Most = 24;
    if (kept.size() >= Most)
        kept.erase(kept.begin());
    kept.push_back({dpiX, dpiY, std::make_unique<MeasureFont>(font, device)});
    return *kept.back().font;
}
} // namespace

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
    // Text takes the frames' pen: its glyphs are filled in the pen's colour whatever its width.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const ReportBand &band : page.bands) {
        for (const ReportCell &cell : band.cells) {
            const QRectF rect = toDevice(cell.rect);
            if (cell.figure >= 0) {
                if (std::size_t(cell.figure) < figures.size() && figures[std::size_t(cell.figure)]) {
                    painter.save();
                    figures[std::size_t(cell.figure)](painter, rect);
                    painter.restore(); // the pen and brush of the frames again
                }
                continue;
            }
            if (!cell.text.isEmpty()) {
                const Qt::Alignment h = cell.align == CellAlign::Left ? Qt::AlignLeft : Qt::AlignHCenter;
                const QRectF inner =
                    rect.adjusted(CellGapX * px, CellGapY * py, -CellGapX * px, -CellGapY * py);
                MeasureFont &font = PaintFontOf(cell.font, device);
                QList<quint32> glyphs;
                QList<QPointF> positions;
                const double simple = font.SimpleWidth(cell.text, &glyphs, &positions);
                if (simple >= 0 && MeasureFont::FitsOneLine(simple, inner.width()) &&
                    font.lineHeight <= inner.height()) {
                    // One line that fits: its glyphs placed from their advances, as the layout
                    // would place them, without laying the text out.
                    QGlyphRun run;
                    run.setRawFont(font.raw);
                    run.setGlyphIndexes(glyphs);
                    run.setPositions(positions);
                    const double left =
                        h == Qt::AlignLeft ? inner.left() : inner.left() + (inner.width() - simple) / 2;
                    const double top = inner.top() + (inner.height() - font.lineHeight) / 2;
                    painter.drawGlyphRun(QPointF(left, top + font.ascent), run);
                } else {
                    QTextLayout tl(LayoutText(cell.text), font.font, device);
                    const double height = LayLines(tl, inner.width(), cell.wrap, h);
                    // Vertically centred; text taller than its cell (a cut band) starts at the top.
                    const double top = inner.top() + std::max(0.0, (inner.height() - height) / 2);
                    // Cut at the frame; only text that does not fit needs it, and a clip costs a
                    // PDF page a good deal.
                    bool fits = height <= inner.height();
                    for (int i = 0; fits && i < tl.lineCount(); ++i)
                        fits = tl.lineAt(i).naturalTextWidth() <= inner.width();
                    if (!fits)
                        painter.setClipRect(rect);
                    tl.draw(&painter, QPointF(inner.left(), top));
                    if (!fits)
                        painter.setClipping(false);
                }
            }
            if (cell.frame)
                painter.drawRect(rect);
        }
    }
    painter.restore();
}

namespace
{
// Qt's PDF writer takes two buffers of 16 MB to compress each page and frees them again. The C
// library would give that memory back to the system after every page and fault it in anew on the
// next, which costs a long report a quarter of its time. While a file is written, freed memory of
// that size is kept for the next page; afterwards the library's first settings are back and what is
// left over is given back.
class PageBuffersKept
{
public:
    PageBuffersKept()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    }
    ~PageBuffersKept()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
#endif
    }
    PageBuffersKept(const PageBuffersKept &) = delete;
    PageBuffersKept &operator=(const PageBuffersKept &) = delete;
};

// Paints the pages that next gives (nullptr: no more) into a PDF file, one sheet each.
bool WritePdfPages(const QString &path, const QString &title, QPagedPaintDevice::PdfVersion version,
                   const std::function<const ReportPage *()> &next, const std::vector<ReportFigure> &figures,
                   QString *reason)
{
    const PageBuffersKept kept;
    // Painted into a temporary file beside the target, which replaces it only when complete (a
    // device or a pipe is written straight into).
    TargetFile file(path);
    const auto finish = [&](bool written) {
        if (!written)
            file.Cancel();
        const bool ok = written && file.Commit();
        if (!ok && reason)
            *reason = file.Reason();
        return ok;
    };
    if (!file.Open())
        return finish(false);
    QPdfWriter writer(&file);
    writer.setPdfVersion(version);
    writer.setResolution(MeasureDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ZARNEX"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return finish(false);
    bool first = true;
    for (const ReportPage *page = next(); page; page = next()) {
        if (!first && !writer.newPage()) {
            painter.end();
            return finish(false);
        }
        first = false;
        PaintReportPage(painter, *page, figures);
    }
    return finish(painter.end());
}
} // namespace

bool WriteReportPdf(const ReportLayout &layout, const QString &path, const QString &title,
                    QPagedPaintDevice::PdfVersion version, QString *reason)
{
    std::size_t p = 0;
    return WritePdfPages(
        path, title, version, [&]() { return p < layout.pages.size() ? &layout.pages[p++] : nullptr; },
        layout.figures, reason);
}

bool WriteReportPdf(ReportPager &pager, const QString &path, const QString &title,
                    QPagedPaintDevice::PdfVersion version, QString *reason)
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
        pager.Figures(), reason);
}
