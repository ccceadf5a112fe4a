#include "ReportComments.h"

#include "app/Profile.h"

ReportCommentReader::ReportCommentReader(const CommentEditor &editor, const QString &commentPath,
                                         CommentBox table)
    : editor_(editor), table_(table)
{
    if (commentPath.isEmpty() || table == CommentBox::Description)
        return;
    const ProfileFile file(commentPath, CodePage::Windows1251);
    const auto section = file.ReadSection(CommentSectionOf(table));
    comments_.reserve(section.size());
    for (const auto &[key, value] : section) {
        const QString k = key.toUpper();
        if (!comments_.contains(k)) // the first of duplicate keys counts
            comments_.insert(k, value);
    }
}

QString ReportCommentReader::operator()(std::uint32_t position) const
{
    if (comments_.isEmpty())
        return {};
    const QString key = editor_.RecordCommentKey(table_, position);
    if (key.isEmpty())
        return {};
    // Cut as a single read of the key would cut it.
    return DecodeCommentText(comments_.value(key.toUpper()).left(CommentEditor::ReadBufferSize - 1));
}
