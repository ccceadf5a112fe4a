#pragma once

#include "maps/MapPaint.h"
#include "project/ArchiveRecord.h"
#include "tables/Comments.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;

namespace CoverMapViewText
{
inline constexpr TextPair Smooth{"Сглаженная карта", "Smooth view"};
inline constexpr TextPair Copy{"Копировать", "Copy"};
inline constexpr TextPair SavePng{"Сохранить как PNG...", "Save as PNG..."};
inline constexpr TextPair SaveSvg{"Сохранить как SVG...", "Save as SVG..."};
inline constexpr TextPair SaveCaption{"Сохранить карту", "Save map"};
inline constexpr TextPair PngFilter{"Рисунок PNG (*.png)|*.png", "PNG image (*.png)|*.png"};
inline constexpr TextPair SvgFilter{"Рисунок SVG (*.svg)|*.svg", "SVG image (*.svg)|*.svg"};
inline constexpr TextPair SaveFailed{"Не удалось сохранить карту в файл ", "Could not save the map to "};
inline constexpr TextPair SavedTo{"Карта сохранена в файл ", "Map saved to "};
inline constexpr TextPair Copied{"Карта скопирована в буфер обмена", "Map copied to the clipboard"};
inline constexpr TextPair Reading{"Показание № %1", "Reading No. %1"};
inline constexpr TextPair Cover{"Защитный слой: %1 мм", "Cover: %1 mm"};
inline constexpr TextPair Comment{"Комментарий: %1", "Comment: %1"};
inline constexpr TextPair Hint{
    "Щелчок по ячейке выделяет показание в таблице; правая кнопка - меню карты.",
    "A click on a cell selects the reading in the table; right-click for the map's menu."};
} // namespace CoverMapViewText

// The cover map of one element on the screen: a tool tip per cell (number, time, cover and comment of
// the reading), a click on a measured cell asks for the reading's row, and a menu with the smooth view,
// copy and save as PNG or SVG.
class CoverMapView : public QWidget
{
    Q_OBJECT
public:
    explicit CoverMapView(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {300, 400}; }

    // The map to show, the records it was filled from (a cell's Source indexes them) and the comment
    // file they are told with. The smooth view is kept as the menu has it.
    void SetMap(MapFigureInput input, std::vector<ArchiveRecord> records, const QString &commentPath);
    const MapFigureInput &Input() const { return input_; }
    // Where the cells are drawn now.
    MapFrame Frame() const;
    // The tool tip of a cell.
    QString CellTip(int row, int col) const;

    QAction *SmoothAction() const { return smooth_; }
    void CopyImage();
    // Saves the map, asked beside the open project under its name and the element's.
    void Save(bool svg);
    // The file of the open project (empty when none is open), and the status line.
    void SetProjectFile(std::function<QString()> projectFile) { projectFile_ = std::move(projectFile); }
    void SetStatus(std::function<void(const QString &)> status) { status_ = std::move(status); }

signals:
    // A measured or excluded cell was clicked: the index of its reading in the records.
    void ReadingChosen(std::size_t record);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Relabel();
    void Tell(const QString &text) const;

    MapFigureInput input_;
    std::vector<ArchiveRecord> records_;
    QString commentPath_;
    // Read when a tool tip first needs them after the map or the mouse came back.
    mutable std::optional<StoredComments> comments_;
    std::function<QString()> projectFile_;
    std::function<void(const QString &)> status_;
    QAction *smooth_, *copy_, *savePng_, *saveSvg_;
};
