/*
 * Chooses accelerator letters for menu captions and writes them back to the actions. MarkActions
 * collects the usable captions of one menu, has WithMnemonics mark them as a group, and then
 * descends into the submenus. Each group starts with no letters taken, so a letter may repeat
 * between menus but not within one.
 */
#include "Mnemonics.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace
{

// The caption without single marks; "&&" stays.
QString Unmarked(const QString &caption)
{
    // "&Save && E&xit" becomes "Save && Exit". A lone mark at the very end is dropped too.
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out += QStringLiteral("&&");
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Positions of the letters in order of preference: first letter, first letters of later words,
// then the rest. Escaped ampersands are not letters.
QList<qsizetype> Candidates(const QString &text)
{
    // For "Save as" the order is positions 0 and 5, then 1, 2, 3 and 6.
    QList<qsizetype> firsts, rest;
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            // The skip relies on Unmarked having left ampersands in pairs only. A letter right
            // after the pair does not start a word: in "R&&D" the D goes to rest.
            ++i; // the second of "&&"
            wordStart = false;
            continue;
        }
        if (c.isLetterOrNumber()) {
            (wordStart ? firsts : rest) << i;
            wordStart = false;
        } else {
            // An opening bracket starts a word as well, so "Язык (Language)" offers Я first and L
            // second.
            wordStart = c.isSpace() || c == QLatin1Char('(');
        }
    }
    return firsts + rest;
}

void MarkActions(const QList<QAction *> &actions, const QList<QMenu *> &plain)
{
    QList<QAction *> items;
    QStringList captions;
    for (QAction *a : actions) {
        // Skipped actions never reach WithMnemonics and so use up no letter. items and captions
        // grow together, which lets marked[i] belong to items[i].
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
            continue;
        items << a;
        captions << a->text();
    }
    const QStringList marked = WithMnemonics(captions);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->text() != marked[i])
            items[i]->setText(marked[i]);
        // A menu in plain still gets a mark on its own title; only the descent into its items is
        // left out.
        if (QMenu *sub = items[i]->menu(); sub && !plain.contains(sub))
            MarkActions(sub->actions(), plain);
    }
}

} // namespace

QStringList WithMnemonics(const QStringList &captions)
{
    // Earlier captions choose first. "Save project" takes S, so a following "Save project as..."
    // finds S used and becomes "Save &project as...".
    std::set<char32_t> used;
    QStringList out;
    for (const QString &caption : captions) {
        const QString text = Unmarked(caption);
        qsizetype chosen = -1;
        for (qsizetype i : Candidates(text)) {
            // Compared in lower case, because accelerators do not distinguish case.
            const char32_t key = text[i].toLower().unicode();
            if (!used.count(key)) {
                chosen = i;
                used.insert(key);
                break;
            }
        }
        out << (chosen < 0 ? text : text.left(chosen) + QLatin1Char('&') + text.mid(chosen));
    }
    return out;
}

QChar MnemonicOf(const QString &caption)
{
    // Stopping one short of the end keeps caption[i + 1] valid; a trailing lone "&" therefore
    // counts as no mark.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

void AssignMnemonics(QMenuBar *bar, const QList<QMenu *> &plain)
{
    MarkActions(bar->actions(), plain);
}

void AssignMnemonics(QMenu *menu)
{
    MarkActions(menu->actions(), {});
}
