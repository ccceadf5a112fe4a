#include "FixedMeasure.h"
#include "reports/PreviewPages.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPreviewWindow.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QSpinBox>
#include <QTest>

namespace
{
// A report of pages that each carry one framed cell naming the page.
ReportLayout NumberedPages(int count)
{
    ReportLayout layout;
    for (int p = 0; p < count; ++p) {
        ReportCell cell;
        cell.rect = QRectF(20, 20, 100, 10);
        cell.text = QStringLiteral("Page %1").arg(p + 1);
        cell.frame = true;
        ReportBand band;
        band.cells.push_back(cell);
        layout.pages.push_back({{band}});
    }
    return layout;
}

// Numbered rows for the H template.
class RowsSource : public ReportSource
{
public:
    explicit RowsSource(int rows) : rows_(rows) {}
    int RecordCount() override { return rows_; }
    QString Value(const QString &name, int record) override
    {
        return name == TemplateOf(ReportKind::H).columns[2].dataVariable ? QString::number(record + 1)
                                                                         : QString();
    }

private:
    int rows_;
};

// The preview shown at a size of its own, the pages it paints noted.
struct Shown {
    explicit Shown(PreviewPages &pages) : window(pages, LangEng, QStringLiteral("report"))
    {
        QObject::connect(&window, &ReportPreviewWindow::PagePainted, &window,
                         [this](int page) { painted << page; });
        window.resize(900, 700);
        window.show();
    }
    QAction *Action(const TextPair &text) const
    {
        for (QAction *a : window.findChildren<QAction *>())
            if (a->text() == text.Text(LangEng))
                return a;
        return nullptr;
    }
    QString Total() const { return window.findChildren<QLabel *>().constFirst()->text(); }
    int Viewport() const { return window.findChild<QAbstractScrollArea *>()->viewport()->width(); }

    ReportPreviewWindow window;
    QSet<int> painted;
};
} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void showsPageOneAtOnceAndPaintsPagesAsTheyComeIntoSight();
    void zoom_data();
    void zoom();
    void pagerPagesAreLaidOutWhenAskedForAndInIdleTime();
};

void TestReportPreview::showsPageOneAtOnceAndPaintsPagesAsTheyComeIntoSight()
{
    const ReportLayout layout = NumberedPages(30);
    LayoutPages pages(layout);
    Shown s(pages);
    QTRY_VERIFY(s.painted.contains(0));
    QCOMPARE(s.window.Zoom(), 1.0);
    QCOMPARE(s.window.CurrentPage(), 0);
    QCOMPARE(s.Total(), QStringLiteral("/ 30"));
    QCOMPARE(s.window.findChild<QSpinBox *>()->maximum(), 30);
    // Only what is in sight: page 1 and perhaps the top of page 2.
    QVERIFY2(s.painted.size() <= 2, qPrintable(QString::number(s.painted.size())));

    QAction *last = s.Action(PreviewText::LastPage);
    QVERIFY(last);
    last->trigger();
    QTRY_VERIFY(s.painted.contains(29));
    QCOMPARE(s.window.CurrentPage(), 29);
    QCOMPARE(s.window.findChild<QSpinBox *>()->value(), 30);
    QVERIFY2(s.painted.size() <= 4, qPrintable(QString::number(s.painted.size())));

    // The number typed into the box is the page shown.
    s.window.findChild<QSpinBox *>()->setValue(12);
    QTRY_VERIFY(s.painted.contains(11));
    QCOMPARE(s.window.CurrentPage(), 11);
    s.Action(PreviewText::PreviousPage)->trigger();
    QCOMPARE(s.window.CurrentPage(), 10);
}

void TestReportPreview::zoom_data()
{
    QTest::addColumn<QString>("item");    // chosen in the zoom box, or empty
    QTest::addColumn<int>("zoomSteps");   // then zoom in (+) or out (-) as often
    QTest::addColumn<double>("expected"); // the zoom; 0: the page fills the width
    QTest::newRow("200 %") << QStringLiteral("200 %") << 0 << 2.0;
    QTest::newRow("50 %") << QStringLiteral("50 %") << 0 << 0.5;
    QTest::newRow("zoom in") << QString() << 1 << 1.25;
    QTest::newRow("zoom out twice") << QString() << -2 << 0.5;
    QTest::newRow("fit width") << PreviewText::FitWidth.Text(LangEng) << 0 << 0.0;
    QTest::newRow("fit width, then in") << PreviewText::FitWidth.Text(LangEng) << 1 << -1.0;
}

void TestReportPreview::zoom()
{
    QFETCH(QString, item);
    QFETCH(int, zoomSteps);
    QFETCH(double, expected);
    const ReportLayout layout = NumberedPages(3);
    LayoutPages pages(layout);
    Shown s(pages);
    QTRY_VERIFY(s.painted.contains(0));
    const QSize hundred = s.window.PageSizeOnScreen();
    if (!item.isEmpty()) {
        auto *box = s.window.findChild<QComboBox *>();
        box->setCurrentIndex(box->findText(item));
        emit box->activated(box->currentIndex());
    }
    const double fitted = s.window.Zoom();
    for (int i = 0; i < std::abs(zoomSteps); ++i)
        s.Action(zoomSteps > 0 ? PreviewText::ZoomIn : PreviewText::ZoomOut)->trigger();
    const QSize size = s.window.PageSizeOnScreen();
    if (expected > 0) {
        QCOMPARE(s.window.Zoom(), expected);
        QVERIFY(std::abs(size.width() - hundred.width() * expected) <= 1);
        QVERIFY(std::abs(size.height() - hundred.height() * expected) <= 1);
    } else if (expected == 0) {
        // The page and a margin on each side fill the view.
        QVERIFY2(std::abs(s.Viewport() - 32 - size.width()) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(s.Viewport()).arg(size.width())));
    } else {
        QVERIFY(s.window.Zoom() > fitted);
    }
    // The page in sight is painted again at its new size.
    s.painted.clear();
    QTRY_VERIFY(s.painted.contains(0));
}

void TestReportPreview::pagerPagesAreLaidOutWhenAskedForAndInIdleTime()
{
    const ReportTemplate &tpl = TemplateOf(ReportKind::H);
    FixedMeasure measure;
    RowsSource source(400);
    const int expected = int(LayOutReport(tpl, source, measure, QStringLiteral("01.02.2026")).pages.size());
    QVERIFY(expected > 5);

    ReportPager pager(tpl, source, measure, QStringLiteral("01.02.2026"));
    PagerPages pages(pager);
    ReportPreviewWindow window(pages, LangEng, QStringLiteral("report"));
    // Page one at once, the rest still to come.
    QCOMPARE(window.PageCount(), 1);
    QCOMPARE(window.findChildren<QLabel *>().constFirst()->text(), QStringLiteral("/ 1+"));
    // A page asked for is laid out there and then.
    window.GoToPage(4);
    QVERIFY(window.PageCount() >= 5);
    QCOMPARE(window.CurrentPage(), 4);
    // The rest in idle time, and the count is final.
    QTRY_VERIFY(pages.Complete());
    QCOMPARE(window.PageCount(), expected);
    QCOMPARE(window.findChildren<QLabel *>().constFirst()->text(), QStringLiteral("/ %1").arg(expected));
}

QTEST_MAIN(TestReportPreview)
#include "TestReportPreview.moc"
