/*
 * Draws one cover map in a widget and answers the mouse on it. SetMap hands over the figure and
 * the records its cells index, and painting, tool tips, clicks, copying and saving then work from
 * that stored input. The cell under the mouse is found through Frame, which takes the same
 * rectangle as the painting. Comments are loaded by the first tool tip that needs them and dropped
 * by a new map or when the mouse enters.
 */
#include "CoverMapView.h"

#include "app/Dialogs.h"
#include "reports/ReportSource.h"
#include "stats/StatsTexts.h"
#include "tables/TableTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

CoverMapView::CoverMapView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CoverMapView"));
    setMinimumSize(280, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    smooth_ = new QAction(this);
    smooth_->setObjectName(QStringLiteral("ActionMapSmooth"));
    smooth_->setCheckable(true);
    copy_ = new QAction(this);
    copy_->setObjectName(QStringLiteral("ActionMapCopy"));
    savePng_ = new QAction(this);
    savePng_->setObjectName(QStringLiteral("ActionMapSavePng"));
    saveSvg_ = new QAction(this);
    saveSvg_->setObjectName(QStringLiteral("ActionMapSaveSvg"));
    // The switch lives in the stored input, so the screen, the copied image and the saved files
    // agree on it.
    connect(smooth_, &QAction::toggled, this, [this](bool on) {
        input_.Smooth = on;
        update();
    });
    connect(copy_, &QAction::triggered, this, &CoverMapView::CopyImage);
    connect(savePng_, &QAction::triggered, this, [this] { Save(false); });
    connect(saveSvg_, &QAction::triggered, this, [this] { Save(true); });
    // Gives the actions their first texts; SetMap repeats it because the language comes with the
    // map.
    Relabel();
}

void CoverMapView::Relabel()
{
    using namespace CoverMapViewText;
    const std::uint8_t lang = input_.Lang;
    smooth_->setText(Smooth.Text(lang));
    copy_->setText(Copy.Text(lang));
    savePng_->setText(SavePng.Text(lang));
    saveSvg_->setText(SaveSvg.Text(lang));
}

void CoverMapView::SetMap(MapFigureInput input, std::vector<ArchiveRecord> records,
                          const QString &commentPath)
{
    input_ = std::move(input);
    // The menu's check mark wins over the value brought by the new input.
    input_.Smooth = smooth_->isChecked();
    records_ = std::move(records);
    commentPath_ = commentPath;
    // These came from the previous comment file.
    comments_.reset();
    Relabel();
    update();
}

// Worked out afresh on each call, so a resize leaves nothing stale.
MapFrame CoverMapView::Frame() const
{
    return MapFrameOf(input_, QRectF(rect()), font());
}

QString CoverMapView::CellTip(int row, int col) const
{
    using namespace CoverMapViewText;
    const std::uint8_t lang = input_.Lang;
    const MapCell &cell = input_.Map.At(row, col);
    // Tested before the records are indexed: a Source past their end is told as not measured.
    if (cell.State == CellState::NotMeasured || cell.Source >= records_.size())
        return MapText::NotMeasured.Text(lang);
    const ArchiveRecord &r = records_[cell.Source];
    QStringList lines{Reading.Text(lang).arg(r.Number()), DateText(r) + QLatin1Char(' ') + TimeText(r)};
    lines << (cell.State == CellState::Excluded
                  ? MapText::Excluded.Text(lang)
                  : Cover.Text(lang).arg(StatsNumberText(cell.Cover, 1, LangDecimalPoint(input_.Lang))));
    // Kept for later tips, which is why the member is mutable; an empty path reads no file.
    if (!comments_)
        comments_ = commentPath_.isEmpty() ? StoredComments() : StoredComments(commentPath_, CommentBox::H);
    // Line breaks and runs of blanks become single spaces, so the comment stays on one line of the
    // tip.
    if (const QString comment = comments_->Of(r); !comment.isEmpty())
        lines << Comment.Text(lang).arg(comment.simplified());
    return lines.join(QLatin1Char('\n'));
}

void CoverMapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    PaintCoverMap(p, QRectF(rect()), input_);
}

bool CoverMapView::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        comments_.reset(); // a comment may have been written meanwhile
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The hit test takes widget coordinates, while showText below wants screen ones. Outside
        // the cells the general hint is shown.
        const auto cell = Frame().CellAt(help->pos());
        const QString tip =
            cell ? CellTip(cell->first, cell->second) : CoverMapViewText::Hint.Text(input_.Lang);
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void CoverMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (const auto cell = Frame().CellAt(event->position())) {
        const MapCell &c = input_.Map.At(cell->first, cell->second);
        // Excluded cells pass too; the check on Source lets the receiver index the records with
        // it.
        if (c.State != CellState::NotMeasured && c.Source < records_.size())
            emit ReadingChosen(c.Source);
    }
}

void CoverMapView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The actions belong to the view, so they outlive this menu, which is gone when the function
    // returns.
    menu.addAction(smooth_);
    menu.addSeparator();
    menu.addAction(copy_);
    menu.addAction(savePng_);
    menu.addAction(saveSvg_);
    menu.exec(event->globalPos());
}

void CoverMapView::Tell(const QString &text) const
{
    if (status_)
        status_(text);
}

void CoverMapView::CopyImage()
{
    // Sized by the map, not by the widget, so the window's size does not matter.
    QApplication::clipboard()->setImage(RenderCoverMap(input_, CoverMapImageSize(input_.Map)));
    Tell(CoverMapViewText::Copied.Text(input_.Lang));
}

void CoverMapView::Save(bool svg)
{
    using namespace CoverMapViewText;
    const std::uint8_t lang = input_.Lang;
    // Characters a file name cannot hold are left out of the element's name.
    QString element = input_.Element;
    // Each such character becomes an underscore: "A/1" gives "A_1".
    for (QChar &c : element)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    const QString suffix = svg ? QStringLiteral("svg") : QStringLiteral("png");
    const QString project = projectFile_ ? projectFile_() : QString();
    FileRequest request;
    request.parent = this;
    request.caption = SaveCaption.Text(lang);
    request.filter = (svg ? SvgFilter : PngFilter).Text(lang);
    request.fileName = element + QLatin1Char('.') + suffix;
    // With a project named "Bridge" the suggestion is "Bridge - A_1.png" in its folder; without
    // one, just "A_1.png".
    if (!project.isEmpty()) {
        request.folder = QFileInfo(project).absolutePath();
        request.fileName = ReportProjectName(project) + QStringLiteral(" - ") + request.fileName;
    }
    const QString path = Dialogs::GetExportFileName(request, {suffix});
    if (path.isEmpty())
        return;
    const QSize size = CoverMapImageSize(input_.Map);
    if (svg ? SaveCoverMapSvg(input_, size, path) : SaveCoverMapPng(input_, size, path))
        Tell(SavedTo.Text(lang) + path);
    else
        Dialogs::Warning(this, SaveFailed.Text(lang) + path);
}
