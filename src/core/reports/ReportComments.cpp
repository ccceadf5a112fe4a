/*
 * Finds a record's comment from its position, by reading its key and looking that up; without
 * comments the key is never read.
 */
#include "ReportComments.h"

ReportCommentReader::ReportCommentReader(const CommentEditor &editor, const QString &commentPath,
                                         CommentBox table)
    : comments_(commentPath, table), keys_(editor.KeyReader(table))
{
}

QString ReportCommentReader::operator()(std::uint32_t position) const
{
    if (comments_.Empty()) // no need to read the record's key
        return {};
    return comments_.OfKey(keys_.Key(position));
}
