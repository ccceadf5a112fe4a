/*
 * Runs one guarded edit: the undo step is pushed before write() runs, and the project is marked
 * modified only once write() has succeeded.
 */
#include "project/CommentPartChange.h"

#include "project/Project.h"

CommentPartChange ChangeCommentPart(ProjectStore &store, const UndoTexts &texts,
                                    const std::function<bool()> &isStored, const std::function<bool()> &write)
{
    if (!store.IsOpen() || store.ReadOnly() || isStored())
        return CommentPartChange::Unchanged;
    store.PushUndo(texts);
    if (!write())
        return CommentPartChange::Failed;
    store.SetModified();
    return CommentPartChange::Changed;
}
