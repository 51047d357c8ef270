// Line output of the KIS findings file: one line with its LF, and long texts broken into numbered,
// indented continuation lines.
#include "hospital/exports/FindingsExports.h"

#include "core/AnsiFile.h"
#include "core/Proc.h"

namespace HMLOCREP_1 {

using namespace hemora;

namespace {

// As wide as the label column of lines such as "Rh-Formel:", so continuation text starts under
// their values.
const QString kPieceIndent(24, QLatin1Char(' '));

// The counter after one more line; it cannot pass 32767.
void advance(short& zeile)
{
    if (zeile == 32767) throw HemoraError(err::Overflow, err::text(err::Overflow));
    ++zeile;
}

// A null kopfzeile gives every piece its own prefix, number and indent. Otherwise the first piece
// joins kopfzeile, which must already carry the prefix and the current number.
void writePieces(const QString& Anm, short& zeile, QFile& ff, const QString& BT, const QString* kopfzeile, Proc& p)
{
    QStringList pieces;
    // If the split throws, pieces stays empty and no line is written.
    p(1, [&] { pieces = anmPieces(Anm); });
    for (qsizetype i = 0; i < pieces.size() && !p.left(); ++i) {
        p(2, [&] {
            const QString line = i == 0 && kopfzeile ? *kopfzeile + QStringLiteral("  ") + pieces[i]
                                                     : BT + zeilenFeld(zeile) + kPieceIndent + pieces[i];
            WriteZeile(line, ff);
        });
        p(3, [&] { advance(zeile); });
    }
}

}  // namespace

// 13 becomes "13" plus two blanks, so the text behind the number keeps its column.
QString zeilenFeld(int zeile) { return QString::number(zeile).leftJustified(4, QLatin1Char(' '), true); }

void WriteZeile(const QString& zeile, QFile& ff)
{
    Proc p("[HMLOCREP_1] Sub WriteZeile(zeile As String, ff As Integer)", {{"zeile", zeile}, {"ff", objParam}});
    p(1, [&] {
        if (zeile.size() > 32767) throw HemoraError(err::Overflow, err::text(err::Overflow));
        QByteArray bytes = toAnsi(zeile);
        bytes.append('\n');
        // QFile buffers, so a full disk may show only when the caller flushes.
        if (!ff.isOpen() || !ff.isWritable() || ff.write(bytes) != bytes.size())
            throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + ff.fileName());
    });
}

QStringList anmPieces(const QString& Anm)
{
    QStringList pieces;
    const auto add = [&](const QString& piece) {
        // The 31st piece is an error, not a silent cut.
        if (pieces.size() == 30) throw HemoraError(err::SubscriptOutOfRange, err::text(err::SubscriptOutOfRange));
        pieces << piece;
    };
    QString rest = Anm;
    int low = 30;
    for (;;) {
        // An empty text still yields one empty piece.
        if (rest.size() <= 48) {
            add(rest);
            return pieces;
        }
        // One scan over the fixed range low..47; a break goes on in the new rest at the next position.
        int nextLow = low;
        for (int pos = low; pos <= 47; ++pos) {
            // pos counts from 1, and the blank stays at the end of its piece. With 60 characters
            // and a blank at 35, the pieces have 35 and 25.
            if (pos <= rest.size() && rest.at(pos - 1) == QLatin1Char(' ')) {
                add(rest.left(pos));
                rest = rest.mid(pos);
                nextLow = 30;
            }
            if (rest.size() < 48) {
                add(rest);
                return pieces;
            }
        }
        // Without a break the scan start falls from 30 to 20 to 10, then the text is cut hard: 100
        // characters without blanks give 47, 47 and 6. After a break the next scan starts at 20.
        low = nextLow - 10;
        if (low <= 0) {
            add(rest.left(47));
            rest = rest.mid(47);
            low = 30;
        }
    }
}

// zeile comes back as the next free number, so the caller goes on counting from it.
void format_anm(const QString& Anm, short& zeile, QFile& ff, const QString& BT)
{
    Proc p("[HMLOCREP_1] Sub format_anm(Anm As String, zeile As Integer, ff As Integer, BT As String)",
           {{"Anm", Anm}, {"zeile", static_cast<int>(zeile)}, {"ff", objParam}, {"BT", BT}});
    writePieces(Anm, zeile, ff, BT, nullptr, p);
}

void format_anm_Varden(const QString& Anm, short& zeile, QFile& ff, const QString& BT, const QString& kopfzeile)
{
    Proc p("[HMLOCREP_1] Sub format_anm_Varden(Anm As String, zeile As Integer, ff As Integer, BT As String, kopfzeile "
           "As String)",
           {{"Anm", Anm}, {"zeile", static_cast<int>(zeile)}, {"ff", objParam}, {"BT", BT}, {"kopfzeile", kopfzeile}});
    writePieces(Anm, zeile, ff, BT, &kopfzeile, p);
}

}  // namespace HMLOCREP_1
