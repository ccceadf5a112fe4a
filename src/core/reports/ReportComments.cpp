#include "ReportComments.h"

ReportCommentReader::ReportCommentReader(const CommentEditor &editor, const QString &commentPath,
                                         CommentBox table)
    : editor_(editor), table_(table), comments_(commentPath, table)
{
}

QString ReportCommentReader::operator()(std::uint32_t position) const
{
    if (comments_.Empty()) // no need to read the record's key
        return {};
    return comments_.OfKey(editor_.RecordCommentKey(table_, position));
}
