#pragma once

#include "tables/Comments.h"

#include <QString>

#include <cstdint>

// The stored comments of one table as a report reads them: the same texts as
// CommentEditor::ReadComment gives, with the comment file read once for the whole report instead
// of once per record.
class ReportCommentReader
{
public:
    // table: CommentBox::H, D or Scan. commentPath: the project's comment file.
    ReportCommentReader(const CommentEditor &editor, const QString &commentPath, CommentBox table);

    QString operator()(std::uint32_t position) const;

private:
    const CommentEditor &editor_;
    CommentBox table_;
    StoredComments comments_;
};
