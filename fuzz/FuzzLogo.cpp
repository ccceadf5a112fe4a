// libFuzzer target: the company's logo. Arbitrary bytes are the file the user chose; what reads as
// a PNG, JPEG or SVG image is kept whole as the program's copy, and a survey report with that copy
// as its logo either draws it into its logo's place or is made without it, with a warning.

#include "FuzzGui.h"
#include "FuzzKit.h"
#include "survey/CompanyLogo.h"
#include "survey/SurveyReportPaint.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzLogo";

// The logo's figure painted into a small image.
void PaintLogo(const SurveyReportDocument &doc)
{
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (std::size_t f = 0; f < doc.Report.Figures.size(); ++f)
        if (doc.Report.Figures[f].Kind == SurveyFigure::What::Logo)
            doc.Report.Layout.figures[f](painter, QRectF(0, 0, 160, 80));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureGuiApplication();
    static QTemporaryDir dir;
    static const QString folder = [] {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        return dir.filePath(QStringLiteral("data"));
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString chosen = dir.filePath(QStringLiteral("chosen logo"));
    WriteFile(chosen, bytes);

    CompanyLogo logo;
    const QString fault = ReadCompanyLogo(chosen, size & 1 ? LangRus : LangEng, &logo);
    const LogoFormat format = LogoFormatOf(bytes);
    if (fault.isEmpty() != (format != LogoFormat::None))
        Fail(Target, "the logo is refused or taken against its format:", fault);
    if (!fault.isEmpty()) {
        if (logo.Format != LogoFormat::None || !logo.Bytes.isEmpty())
            Fail(Target, "a logo refused is kept");
        return 0;
    }
    if (logo.Bytes != bytes || logo.Format != format)
        Fail(Target, "the logo read is not the file's bytes");

    QString copy;
    if (const QString stored = StoreCompanyLogo(logo, folder, LangEng, &copy); !stored.isEmpty())
        Fail(Target, "the logo is not stored:", stored);
    if (copy != CompanyLogoPath(folder, format) || ReadFile(copy) != bytes)
        Fail(Target, "the copy of the logo is not its bytes under its name");
    if (QDir(folder).entryList(QDir::Files).size() != 1)
        Fail(Target, "copies of other formats are left beside the logo");

    SurveyReportInput input;
    input.Company.Name = QStringLiteral("ООО \"Обследование\"");
    input.Company.Logo = copy;
    input.ReportDate = QDate(2021, 3, 16);
    const SurveyReportDocument doc = MakeSurveyReport(input);
    const bool placed = std::any_of(doc.Report.Figures.begin(), doc.Report.Figures.end(),
                                    [](const SurveyFigure &f) { return f.Kind == SurveyFigure::What::Logo; });
    if (placed == !doc.Warning.isEmpty())
        Fail(Target, "a logo is neither drawn nor warned of");
    PaintLogo(doc);
    return 0;
}
