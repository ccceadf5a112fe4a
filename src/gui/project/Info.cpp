/*
 * Shows read counts as a three by three grid of panels placed by fixed pixel geometry, with no
 * layout manager. The constructor makes the panels, shrinks the texts that do not fit, hides the
 * columns an opened project does not need and adds a note if records were dropped. All notes go
 * through ShowNote, which moves the bottom panel down and makes the dialog taller to suit.
 */
#include "Info.h"

#include "app/AppPaths.h"
#include "app/CommandTexts.h"
#include "app/WindowRules.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace
{

// Three rows from 24 end at 90, above the bottom panel at 96.
constexpr int PanelHeight = 22;
// Three columns from 168 end at 411, within the dialog's width of 412.
constexpr int ColumnLeft = 168;
constexpr int ColumnWidth = 81;
constexpr int RowHeadWidth = 169;
constexpr int FirstRowTop = 24;

QLabel *Panel(QWidget *parent, const QString &name, const QString &text, QRect geometry, bool raised)
{
    auto *p = new QLabel(text, parent);
    p->setObjectName(name);
    p->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
    p->setLineWidth(1);
    p->setAlignment(Qt::AlignCenter);
    p->setGeometry(geometry);
    return p;
}

} // namespace

TfrmInfo::TfrmInfo(const ReadSummaryCounters &counts, QWidget *parent, Kind kind)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    using namespace CommandText;
    setObjectName(QStringLiteral("frmInfo"));
    const bool opened = kind == Kind::Opened;
    setWindowTitle((opened ? InfoOpenedCaption : InfoCaption).Text());
    setFixedSize(412, 153);

    QFont bold = font();
    bold.setFamily(QStringLiteral("MS Sans Serif"));
    bold.setBold(true);

    const TextPair *columns[3] = {opened ? &InfoInProject : &InfoRead, &InfoAdded, &InfoMatched};
    const char *columnNames[3] = {"Read", "Added", "Matched"};
    for (int c = 0; c < 3; ++c)
        ColumnHeads[std::size_t(c)] =
            Panel(this, QStringLiteral("Panel") + QLatin1String(columnNames[c]), columns[c]->Text(),
                  QRect(ColumnLeft + ColumnWidth * c, 2, ColumnWidth, PanelHeight), true);

    const TextPair *rows[3] = {&InfoRowH, &InfoRowD, &InfoRowScan};
    const char *rowNames[3] = {"H", "D", "Scan"};
    // Each row is in the order of columns and columnNames, since one index reads all three.
    const std::int32_t values[3][3] = {{counts.ReadH, counts.AddedH, counts.MatchedH},
                                       {counts.ReadD, counts.AddedD, counts.MatchedD},
                                       {counts.ReadScans, counts.AddedScans, counts.MatchedScans}};
    for (int r = 0; r < 3; ++r) {
        const int top = FirstRowTop + PanelHeight * r;
        RowHeads[std::size_t(r)] = Panel(this, QStringLiteral("Panel") + QLatin1String(rowNames[r]),
                                         rows[r]->Text(), QRect(0, top, RowHeadWidth, PanelHeight), true);
        for (int c = 0; c < 3; ++c)
            Cells[std::size_t(r)][std::size_t(c)] = Panel(
                this, QStringLiteral("Panel") + QLatin1String(columnNames[c]) + QLatin1String(rowNames[r]),
                QString::number(values[r][c]),
                QRect(ColumnLeft + ColumnWidth * c, top, ColumnWidth, PanelHeight), false);
    }
    // A text wider than its panel in the fonts at hand is set smaller rather than cut.
    auto fit = [&bold](QLabel *l) {
        QFont font = bold;
        // What is left between the frames, less 4 pixels of air.
        const int room = l->width() - 2 * l->frameWidth() - 4;
        // Goes down by half a point, such as 9, 8.5, 8, until the text fits or the size is no
        // longer above 6. A font sized in pixels reports -1 here and is left alone.
        while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(l->text()) > room)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        l->setFont(font);
    };
    for (QLabel *l : ColumnHeads)
        fit(l);
    for (QLabel *l : RowHeads)
        fit(l);
    for (const auto &row : Cells)
        for (QLabel *l : row)
            fit(l);
    // An open adds and matches nothing: those columns would only show noughts.
    for (std::size_t c = 1; opened && c < 3; ++c) {
        // Hidden, not removed: CellText still reads these columns.
        ColumnHeads[c]->hide();
        for (const auto &row : Cells)
            row[c]->hide();
    }

    PanelBottom = Panel(this, QStringLiteral("PanelBottom"), QString(), QRect(0, 96, 412, 57), false);
    // A child of the bottom panel, so it moves along when ShowNote shifts that panel.
    ButtonClose = new QPushButton(InfoClose.Text(), PanelBottom);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setGeometry(172, 16, 75, 25);
    ButtonClose->setDefault(true);
    ButtonClose->setAutoDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { OpenHelpFile(); });

    // Has to come after the bottom panel is made, because ShowNote moves it.
    if (counts.DroppedBadChecksum > 0) {
        droppedNote_ = InfoDroppedBadChecksum.Text().arg(counts.DroppedBadChecksum);
        ShowNote(droppedNote_);
    }
}

// An empty text changes nothing, so it does not clear an earlier note. The line on dropped records
// is joined from its own copy, not from the label, so a second call replaces the first text
// instead of adding to it.
void TfrmInfo::SetNote(const QString &text)
{
    if (!text.isEmpty())
        ShowNote(droppedNote_.isEmpty() ? text : text + QLatin1Char('\n') + droppedNote_);
}

void TfrmInfo::ShowNote(const QString &text)
{
    // Made at the first note and reused by later ones.
    if (!LabelNote) {
        LabelNote = new QLabel(this);
        LabelNote->setObjectName(QStringLiteral("LabelNote"));
        LabelNote->setWordWrap(true);
        LabelNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    LabelNote->setText(text);
    // Measured at the width the label gets below. A text 40 pixels high gives 46, which puts the
    // bottom panel at 142 and makes the dialog 199 high. Everything is counted from the fixed 96
    // and 153, so repeated notes do not add up.
    const int noteHeight = std::max(32, LabelNote->heightForWidth(404) + 6);
    LabelNote->setGeometry(4, 96, 404, noteHeight);
    PanelBottom->move(0, 96 + noteHeight);
    setFixedSize(412, 153 + noteHeight);
}

QString TfrmInfo::Note() const
{
    return LabelNote ? LabelNote->text() : QString();
}

QString TfrmInfo::CellText(int row, int column) const
{
    // Outside the grid the answer is an empty string.
    if (row < 0 || row > 2 || column < 0 || column > 2)
        return {};
    return Cells[std::size_t(row)][std::size_t(column)]->text();
}

void TfrmInfo::showEvent(QShowEvent *event)
{
    // Placed only on showing, when notes set beforehand have already changed the height.
    QDialog::showEvent(event);
    PlaceOverOwner(*this);
}
