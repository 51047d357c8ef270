// Cleaning of typed and received texts: free texts, names, initials, scanned codes.
#include "core/VbStrings.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

using namespace hemora;

namespace {

// Cleans texts in place or into a second string, character by character and without a database.
// The two comma checks share one replacement loop and differ only in its flag, while the name
// check filters against a fixed alphabet.
void blankOut(QString& text, bool commas)
{
    for (QChar& c : text) {
        const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        const bool comma = c == QLatin1Char(',') || c == QLatin1Char(';');
        // One character replaces one, so the length stays: CR LF becomes two blanks.
        if (lineBreak || (commas && comma)) c = QLatin1Char(' ');
    }
}

bool inNameAlphabet(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || u == 0x00C4 || u == 0x00D6 || u == 0x00DC || u == 0x00DF || u == ' ' || u == '-';
}

}  // namespace

namespace Module8 {

void commacheck(QString& ntext)
{
    Proc p("[Module8] Sub commacheck(ntext As String)", {{"ntext", ntext}});
    p(1, [&] { blankOut(ntext, true); });
}

void commacheck2(QString& ntext)
{
    Proc p("[Module8] Sub commacheck2(ntext As String)", {{"ntext", ntext}});
    p(1, [&] { blankOut(ntext, false); });
}

void namencheck(QString& ntext)
{
    Proc p("[Module8] Sub namencheck(ntext As String)", {{"ntext", ntext}});
    p(1, [&] {
        // Upper case has to come before the filter, whose alphabet holds no lower-case letters.
        // O'Neil ends as ONEIL.
        const QString upper = lookups::ucase(hemora::vb::trim(ntext));
        QString out;
        out.reserve(upper.size());
        for (const QChar c : upper)
            if (inNameAlphabet(c)) out += c;
        ntext = out;
    });
}

void umlaut_chg(const QString& Tname, QString& search_key)
{
    Proc p("[Module8] Sub umlaut_chg(Tname As String, search_key As String)",
           {{"Tname", Tname}, {"search_key", search_key}});
    p(1, [&] {
        // Cleared before Tname is read, so both arguments must not be the same string. An empty
        // name leaves an empty key.
        search_key.clear();
        if (Tname.isEmpty()) return;
        const QChar c = Tname.at(0);
        if (c == QChar(0x00C4)) search_key = QStringLiteral("A");
        else if (c == QChar(0x00D6)) search_key = QStringLiteral("O");
        else if (c == QChar(0x00DC)) search_key = QStringLiteral("U");
        else search_key = QString(c);
    });
}

QString StripLeadingEquals(const QString& code)
{
    const QString t = lookups::rtrim(code);
    // A lone equals sign stays, and a code without a leading one comes back untrimmed. Otherwise
    // one sign and the trailing blanks go: "==A1 " gives "=A1".
    if (t.size() <= 1 || t.at(0) != QLatin1Char('=')) return code;
    return t.mid(1);
}

}  // namespace Module8
