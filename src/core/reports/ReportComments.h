#pragma once

#include "tables/Comments.h"

#include <QString>

#include <cstdint>

// The stored comments of one table as a report reads them: the same texts as
// CommentEditor::ReadComment gives, with the comment file read once for the whole report instead
// of once per record, and the archive that gives the records' keys opened once.
class ReportCommentReader
{
public:
    // table: CommentBox::H, D or Scan. commentPath: the project's comment file.
    ReportCommentReader(const CommentEditor &editor, const QString &commentPath, CommentBox table);

    QString operator()(std::uint32_t position) const;

private:
    StoredComments comments_;
    RecordKeyReader keys_;
};
