#pragma once

#include "elements/Elements.h"
#include "project/ProjectTexts.h"

#include <QString>

#include <cstdint>

class TableRows;

// What the element dialogs need of the window that holds the open project.
class ElementsHost
{
public:
    virtual ~ElementsHost() = default;

    // The elements of the open project as stored.
    virtual const ProjectElements &Elements() const = 0;
    // The project's required cover: what an element without one of its own is judged against.
    virtual AcceptanceSettings ProjectRequirement() const = 0;
    // Every row of table H, D or Scan, whatever is filtered out of the table's view.
    virtual const TableRows &AllRows(CommentBox table) const = 0;
    // Stores the changed elements as one undo step under the texts. False when they could not be
    // stored (the host has told the user why); Elements() then gives the elements as they were.
    virtual bool ApplyElements(const ProjectElements &changed, const UndoTexts &texts) = 0;
    // The language of the texts shown, and the decimal point of the numbers (the language's).
    virtual std::uint8_t Language() const = 0;
    virtual QString DecimalPoint() const = 0;
};
