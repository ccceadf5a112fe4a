#pragma once

#include <functional>

class ProjectStore;
struct UndoTexts;

// What a change of a part of the project's comment file (its required cover, its elements) did.
enum class CommentPartChange { Unchanged, Changed, Failed };

// Changes a part of the open project's comment file as one undoable step under the texts that
// marks the project as changed. Nothing happens when no project is open, it is open read-only or
// isStored() says the part already holds the change; write() stores it.
CommentPartChange ChangeCommentPart(ProjectStore &store, const UndoTexts &texts,
                                    const std::function<bool()> &isStored,
                                    const std::function<bool()> &write);
