// The content of the blood-group finding: the patient's serology history, section by section, as
// print rows of the findings job. Every section reads the active rows of all admissions.
#include "reports/BefundRun.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_extratests.h"
#include "data/Module5.h"
#include "platform/Platform.h"

#include <array>
#include <optional>
#include <utility>

namespace hemora::reports::befund {

namespace {

using db::Recordset;

// A switch counts as on only when its integer setting is exactly 1; 0, -1 or 2 read as off.
bool on(const char* key) { return settings::integer(QString::fromLatin1(key)) == 1; }
QString text(const char* key) { return settings::text(QString::fromLatin1(key)); }
bool blank(const QString& s) { return vb::trim(s).isEmpty(); }

// Writes rows of the job with the running number of the finding.
class Writer {
public:
    Writer(Run& run, const QString& jobnr) : run_(run), jobnr_(jobnr) {}
    void line(const QString& aufnahme, const QString& art, const QString& inhalt, const QString& anm,
              const QString& datum)
    {
        // The call gets local copies, so whatever it does with text and date, the caller's strings
        // stay as they were.
        QString i = inhalt, d = datum;
        Module5::write_to_befuakan(aufnahme, art, i, anm, d, jobnr_, nr_, run_.db());
        // Counted after the write has returned. One Writer serves all sections of a finding, so
        // the numbers run on from section to section, and the order of the calls is the order of
        // the numbers.
        ++nr_;
    }
    short nr_ = 1;

private:
    Run& run_;
    QString jobnr_;
};

// A blank column gives an empty date. The test has to come first because findingDate cuts by
// position and would turn an empty string into "..".
QString dateOf(const Recordset& rs, const char* column)
{
    const QString w = rs.text(QString::fromLatin1(column));
    return blank(w) ? QString() : findingDate(w);
}

// The history's fixed sections (antibodies, screening, remarks and the three Coombs tables) by one
// statement, each section's rows in the order its own read gives them. A section whose rows are
// not here (the read failed and the user went on) reads them itself.
enum Part { AntibodyPart = 1, ScreeningPart, RemarkPart, DcPart, McPart, IctPart, PartCount };

struct History {
    // Indexed by Part, whose values start at 1, so slot 0 stays unused. An empty optional means
    // "not read", while a Recordset without rows means "read, nothing there"; only the first makes
    // a section run its own query.
    std::array<std::optional<Recordset>, PartCount> parts;
    // Hands a section its rows once; a second ask reads anew.
    std::optional<Recordset> take(Part part) { return std::exchange(parts[part], std::nullopt); }
};

// Reads six tables in one UNION ALL and deals the rows out by their part number. The slots are
// filled at the very end, so if the query throws, the caller's History keeps its empty slots and
// the sections fall back to their own reads.
History readHistory(Run& run, const QString& pnr)
{
    const schema::Engine engine = run.db().engine();
    // Each branch must deliver the same six columns: part, aufnahme, erg, wannein, verdacht, k.
    // These tables have no verdacht to offer, hence the NULL, and aufnahme is selected a second
    // time as the sort key.
    const auto test = [&](int part, const char* table) {
        return QStringLiteral(" UNION ALL SELECT %1, aufnahme, erg, wannein, NULL, aufnahme FROM ").arg(part) +
               schema::Catalog::ident(QString::fromLatin1(table), engine) + QStringLiteral(" WHERE pnr = ? AND aktiv = -1");
    };
    // The first SELECT names the columns of the whole union, and its literal 1 has to stay equal
    // to AntibodyPart. The closing ORDER BY covers all branches: k holds aufnahme everywhere
    // except in the remarks, where it is intpd, which matches the order of the sections' own
    // queries.
    const QString sql = QStringLiteral("SELECT 1 AS part, aufnahme, befund AS erg, wannein, verdacht, aufnahme AS k FROM ak_befun "
                                       "WHERE pnr = ? AND aktiv = -1") +
                        test(ScreeningPart, "ak_scree") +
                        QStringLiteral(" UNION ALL SELECT %1, aufnahme, anm1, intpd, NULL, intpd FROM dat_an WHERE pnr = ? AND aktiv = -1")
                            .arg(RemarkPart) +
                        test(DcPart, "dCoombs") + test(McPart, "MCoombs") + test(IctPart, "Coombs") + QStringLiteral(" ORDER BY part, k");
    // Six placeholders, one per SELECT: antibodies, screening, remarks and three Coombs tables.
    // Another branch needs another parameter.
    const Recordset all = run.query(sql, db::Params(6, pnr));
    std::array<std::vector<QVariantList>, PartCount> rows;
    for (const QVariantList& r : all.rows()) {
        const int part = r.at(0).toInt();
        // The part number becomes an array index below, so a value outside 1 to 6 is dropped
        // first. A value that does not convert reads as 0 and is dropped too.
        if (part < AntibodyPart || part >= PartCount) continue;
        // Antibody rows keep verdacht as their fourth value; for the others it is just the NULL
        // filler. The sort key k is not carried over.
        if (part == AntibodyPart) rows[part].push_back({r.at(1), r.at(2), r.at(3), r.at(4)});
        else rows[part].push_back({r.at(1), r.at(2), r.at(3)});
    }
    History h;
    const QStringList result{QStringLiteral("aufnahme"), QStringLiteral("erg"), QStringLiteral("wannein")};
    // The sections read by column name, so the names from their own SELECTs are restored here: the
    // union's erg becomes befund again, and for the remarks anm1 and intpd. Names and values pair
    // up by position.
    h.parts[AntibodyPart] = Recordset({QStringLiteral("aufnahme"), QStringLiteral("befund"), QStringLiteral("wannein"),
                                       QStringLiteral("verdacht")},
                                      std::move(rows[AntibodyPart]));
    h.parts[ScreeningPart] = Recordset(result, std::move(rows[ScreeningPart]));
    h.parts[RemarkPart] = Recordset({QStringLiteral("aufnahme"), QStringLiteral("anm1"), QStringLiteral("intpd")},
                                    std::move(rows[RemarkPart]));
    // A table without rows still gets a Recordset, so its section sees an empty result and does
    // not query again.
    for (const Part part : {DcPart, McPart, IctPart}) h.parts[part] = Recordset(result, std::move(rows[part]));
    return h;
}

// 1. Weak-D and partial-D notes.
void weakD(Writer& w, const Inhalt& in)
{
    const bool rhPosNeg = on("RHPOSNEG");
    if (in.rhPosNegFlag && rhPosNeg) return;
    // Looks at the third character alone: "AB+" and "A +" both end the section here.
    if (in.bgrText.mid(2, 1) == QLatin1String("+")) return;
    if (rhPosNeg && on("RHPOSNEG_KEINE_SPENDER_ANMERKUNG")) return;
    // The order is a ranking, as the first marker found anywhere in the text wins. A text with
    // both "Du" and "D6" prints "Du". The search is case-sensitive.
    static const std::array<std::pair<const char*, const char*>, 4> markers{
        {{"Du", "Du"}, {"Dw", "Dweak"}, {"D6", "D(VI)"}, {"Dp", "Dpartial"}}};
    QString variant;
    for (const auto& [marker, name] : markers)
        if (in.bgrText.contains(QLatin1String(marker))) {
            variant = QString::fromLatin1(name);
            break;
        }
    if (variant.isEmpty()) return;
    const QString art = text("TEXT_DX");
    // One variant gives two rows, because it counts as positive for a donor and negative for a
    // recipient. "---" takes the place of the admission, since the note comes from the blood group
    // and not from one admission.
    w.line(QStringLiteral("---"), art, variant, QStringLiteral("Als Spender Rhesus POSITIV"), QString());
    w.line(QStringLiteral("---"), art, variant, QStringLiteral("Als Empfänger Rhesus NEGATIV"), QString());
}

// 2. Antibody findings with their remarks, or the suspicion line.
void antibodies(Run& run, Writer& w, const QString& pnr, std::optional<Recordset> read)
{
    const QString art = text("BEFUND_ANTIKOERPER_TEXT");
    // Holds across admissions: once a complete finding has been written, later suspicion lines are
    // dropped, but earlier ones stay. With a suspicion in admission 1, a finding in 2 and a
    // suspicion in 3, the rows for 1 and 2 are written. This relies on the rows coming ordered by
    // aufnahme.
    bool completePrinted = false;
    Recordset rs = read ? std::move(*read)
                        : run.query(QStringLiteral("SELECT aufnahme, befund, wannein, verdacht FROM ak_befun "
                                                   "WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                                    {pnr});
    for (; !rs.isEOF(); rs.MoveNext()) {
        const QString aufnahme = rs.text(QStringLiteral("aufnahme"));
        const QString befund = rs.text(QStringLiteral("befund"));
        const QString date = dateOf(rs, "wannein");
        // A finding is complete with both text and date. If either is blank, the row can still end
        // up as a suspicion line.
        if (!blank(befund) && !blank(rs.text(QStringLiteral("wannein")))) {
            completePrinted = true;
            Recordset anm = run.query(QStringLiteral("SELECT anm FROM ak_anm WHERE pnr = ? AND aufnahme = ? "
                                                     "AND aktiv = -1 ORDER BY intpd"),
                                      {pnr, aufnahme});
            QStringList remarks;
            for (; !anm.isEOF(); anm.MoveNext()) remarks << anm.text(QStringLiteral("anm"));
            // The query sorts by intpd, so the last entry is the one with the highest intpd.
            if (on("ONLY_LAST_AK_BEI_AUSDRUCK") && remarks.size() > 1) remarks = {remarks.last()};
            // A finding without remarks gets one empty remark, or the loop below would write no
            // row for it. With three remarks the finding text is repeated on three rows.
            if (remarks.isEmpty()) remarks << QString();
            for (const QString& r : remarks) w.line(aufnahme, art, vb::trim(befund), r, date);
        } else if (rs.field(QStringLiteral("verdacht")).toInt() == -1 && on("AKS_VERDACHT_PRINT") && !completePrinted) {
            w.line(aufnahme, art, QStringLiteral("Verdacht auf irreguläre Antikörper"), QString(), date);
        }
    }
}

// 3. Antibody screening.
void screening(Run& run, Writer& w, const QString& pnr, std::optional<Recordset> read)
{
    Recordset rs = read ? std::move(*read)
                        : run.query(QStringLiteral("SELECT aufnahme, erg, wannein FROM ak_scree "
                                                   "WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                                    {pnr});
    const QString intro = text("AK_SCREE_TEXT_AUSDRUCK");
    const bool openLines = on("BEFUND_SHOWOPENTEST");
    // Works on the row rs stands on, so the caller must have moved to a valid one. A row with a
    // blank admission writes nothing.
    const auto one = [&](bool allowOpen) {
        if (blank(rs.text(QStringLiteral("aufnahme")))) return;
        const QString aufnahme = rs.text(QStringLiteral("aufnahme"));
        if (!rs.isNull(QStringLiteral("erg")))
            w.line(aufnahme, text("AK_SCREE_TESTBEZEICHNUNG"), intro + QLatin1Char(' ') + rs.text(QStringLiteral("erg")),
                   QString(), dateOf(rs, "wannein"));
        else if (allowOpen && openLines)
            w.line(aufnahme, intro, text("BEFUND_SHOWOPENTESTTEXT"), QString(), QString());
    };
    if (on("ONLY_LAST_AKS_BEI_AUSDRUCK")) {
        // Without rows there is no last one to move to.
        if (rs.BOF()) return;
        rs.MoveLast();
        // The last row alone decides: if it has no result, the section stays empty, even with open
        // lines switched on, and no earlier result is printed instead.
        one(false);
        return;
    }
    for (; !rs.isEOF(); rs.MoveNext()) one(true);
}

// 4. Remarks to the findings of an admission.
void remarks(Run& run, Writer& w, const QString& pnr, std::optional<Recordset> read)
{
    Recordset rs = read ? std::move(*read)
                        : run.query(QStringLiteral("SELECT aufnahme, anm1, intpd FROM dat_an "
                                                   "WHERE pnr = ? AND aktiv = -1 ORDER BY intpd"),
                                    {pnr});
    for (; !rs.isEOF(); rs.MoveNext()) {
        // A NULL remark is skipped, whereas an empty text that is not NULL still gives a row.
        if (blank(rs.text(QStringLiteral("aufnahme"))) || rs.isNull(QStringLiteral("anm1"))) continue;
        // The date is characters 13 to 22 of intpd, taken as they stand and not through
        // findingDate. A value of 12 characters or fewer gives an empty date.
        w.line(rs.text(QStringLiteral("aufnahme")), QStringLiteral("Anm.:"), rs.text(QStringLiteral("anm1")), QString(),
               rs.text(QStringLiteral("intpd")).mid(12, 10));
    }
}

// Readings of one admission appended to a result.
enum class Readings { None, Dcmbs, Mcmbs, IctSgp, Extra };

// Every reading starts with its own ", ", so the return value can be put straight behind a result:
// "pos" with the readings IgG 2 and C3d 1 becomes "pos, IgG 2, C3d 1". Without readings the string
// is empty and the result stays unchanged.
QString appended(Run& run, Readings kind, const QString& pnr, const QString& aufnahme, int extra)
{
    QString out;
    const auto rows = [&](const QString& bereich, const QString& bestimmung, const QString& order) {
        QString sql = QStringLiteral("SELECT bestimmung, art, ergebnis FROM rohdata WHERE bereich = ? AND pnr = ? "
                                     "AND aufnahme = ? AND aktiv = -1");
        db::Params params{bereich, pnr, aufnahme};
        // Null means no filter on bestimmung. An empty string that is not null would filter for
        // the empty value.
        if (!bestimmung.isNull()) {
            sql += QStringLiteral(" AND bestimmung = ?");
            params << bestimmung;
        }
        // The order goes into the statement as text and cannot be a parameter, so it must remain a
        // literal from the calls below.
        return run.query(sql + QStringLiteral(" ORDER BY ") + order, params);
    };
    switch (kind) {
    case Readings::None: break;
    case Readings::Dcmbs:
        for (Recordset rs = rows(QStringLiteral("DCMBS"), QString(), QStringLiteral("introhdata")); !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("ergebnis")))
                out += QStringLiteral(", ") + vb::trim(rs.text(QStringLiteral("bestimmung"))) + QLatin1Char(' ') +
                       vb::trim(rs.text(QStringLiteral("ergebnis")));
        break;
    case Readings::Mcmbs: {
        // An optional word before each reading. Set to "Anti", art IgG with result 2 gives ", Anti
        // IgG 2"; left blank, it gives ", IgG 2".
        const QString anti = text("ANTI_BEI_BGR_BEFUND");
        for (Recordset rs = rows(QStringLiteral("MCMBS"), QString(), QStringLiteral("introhdata")); !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("ergebnis")))
                out += QStringLiteral(", ") + (blank(anti) ? QString() : vb::trim(anti) + QLatin1Char(' ')) +
                       vb::trim(rs.text(QStringLiteral("art"))) + QLatin1Char(' ') + vb::trim(rs.text(QStringLiteral("ergebnis")));
        break;
    }
    case Readings::IctSgp: {
        static const QStringList cells{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("0")};
        // One slot per cell, so the output follows the order A1, A2, B, 0 whatever order the rows
        // come in. A cell without a row keeps its empty place: A1 with 1 and B with 2 give ", A1
        // 1, , B 2, ".
        QStringList parts(4);
        bool any = false;
        for (Recordset rs = rows(QStringLiteral("ICTSGP"), QString(), QStringLiteral("art, introhdata")); !rs.isEOF();
             rs.MoveNext()) {
            const int i = cells.indexOf(vb::trim(rs.text(QStringLiteral("art"))));
            // Rows for other cells are ignored. If a cell occurs twice, the row with the higher
            // introhdata overwrites the earlier one.
            if (i < 0) continue;
            any = true;
            parts[i] = cells[i] + QLatin1Char(' ') + vb::trim(rs.text(QStringLiteral("ergebnis")));
        }
        if (any) out = QStringLiteral(", ") + parts.join(QStringLiteral(", "));
        break;
    }
    case Readings::Extra: {
        // The index must be that of a configured extra test. TestSection's default of -1 is not
        // valid here, so Readings::Extra always has to come with its index.
        const std::array<const QString*, 6> names{&gExtraTestD1Bez[extra], &gExtraTestD2Bez[extra], &gExtraTestD3Bez[extra],
                                                  &gExtraTestD4Bez[extra], &gExtraTestD5Bez[extra], &gExtraTestD6Bez[extra]};
        for (const QString* name : names) {
            // An unused name slot is skipped. The output is grouped by the six names in their
            // order, and by introhdata within a name.
            if (blank(*name)) continue;
            for (Recordset rs = rows(vb::rtrim(gExtraTestBereichRohdata[extra]), vb::rtrim(*name), QStringLiteral("introhdata"));
                 !rs.isEOF(); rs.MoveNext())
                if (!rs.isNull(QStringLiteral("ergebnis")))
                    out += QStringLiteral(", ") + vb::trim(rs.text(QStringLiteral("bestimmung"))) + QLatin1Char(' ') +
                           vb::trim(rs.text(QStringLiteral("ergebnis")));
        }
        break;
    }
    }
    return out;
}

// The callers fill this by position, so moving or inserting a field changes the meaning of their
// braces.
struct TestSection {
    QString table;       // the catalogue's name
    QString label;
    // If set, a result without a date counts as open.
    bool needsWannein = false;
    // If set, the first row of an admission stands for it and the following ones are skipped.
    bool onePerAdmission = false;
    Readings readings = Readings::None;
    int extra = -1;
};

// 5 to 11. A test table: result lines, readings appended, open lines.
void testSection(Run& run, Writer& w, const QString& pnr, const TestSection& s, std::optional<Recordset> read = std::nullopt)
{
    Recordset rs = read ? std::move(*read)
                        : run.query(QStringLiteral("SELECT aufnahme, erg, wannein FROM ") +
                                        schema::Catalog::ident(s.table, run.db().engine()) +
                                        QStringLiteral(" WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                                    {pnr});
    const bool openLines = on("BEFUND_SHOWOPENTEST");
    QString previous;
    bool taken = false;
    for (; !rs.isEOF(); rs.MoveNext()) {
        const QString aufnahme = rs.text(QStringLiteral("aufnahme"));
        if (blank(aufnahme)) continue;
        // Comparing with the previous row is enough because the rows come ordered by aufnahme.
        if (s.onePerAdmission && taken && aufnahme == previous) continue;
        previous = aufnahme;
        taken = true;
        // Decides between a result line and an open line. Where needsWannein is off, a result with
        // no date is printed with an empty date.
        const bool result = !rs.isNull(QStringLiteral("erg")) && (!s.needsWannein || !rs.isNull(QStringLiteral("wannein")));
        if (result) {
            QString inhalt = rs.text(QStringLiteral("erg"));
            // The readings are fetched with a query of their own per printed result; open lines
            // get none.
            if (s.readings != Readings::None) inhalt += appended(run, s.readings, pnr, aufnahme, s.extra);
            w.line(aufnahme, s.label, inhalt, QString(), dateOf(rs, "wannein"));
        } else if (openLines) {
            w.line(aufnahme, s.label, text("BEFUND_SHOWOPENTESTTEXT"), QString(), QString());
        }
    }
}

// The result table of an extra test: a plain name of a catalogue table that holds the result
// columns. The name comes from a table row and goes into statement text.
QString extraTable(const QString& name)
{
    const QString n = vb::trim(name);
    // The plain-name test runs before the lookup, so other text never reaches the catalogue. A
    // name that fails the test ends in the error below.
    const schema::Table* t = schema::Catalog::isPlainName(n) ? schema::site().table(n) : nullptr;
    if (t)
        for (const char* c : {"pnr", "aufnahme", "erg", "wannein", "aktiv"})
            if (!t->column(QString::fromLatin1(c))) t = nullptr;
    if (!t)
        throw HemoraError(err::InternalError,
                          QStringLiteral("Ergebnistabelle des Zusatztests nicht zulässig: \"%1\"").arg(name));
    // Returns the catalogue's own name and not the text from the table row, so that text does not
    // get into the statement.
    return t->name;
}

}  // namespace

// Cuts by position: characters 9-10, 6-7 and 1-4, so "yyyy-mm-dd hh:mm" becomes "dd.mm.yyyy". The
// separators are not checked and anything after the tenth character is ignored.
QString findingDate(const QString& w)
{
    return w.mid(8, 2) + QLatin1Char('.') + w.mid(5, 2) + QLatin1Char('.') + w.left(4);
}

// Runs the sections one after the other as numbered steps that share one Writer and one History.
// Moving a section changes both its place and its row numbers in the finding.
void writeContent(Run& run, const Inhalt& in)
{
    Writer w(run, in.jobnr);
    const QString pnr = vb::trim(in.pnr);
    const bool detail = on("DETAIL_BEI_BLUTGRUPPE") && on("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND");
    run.step(101, [&] { weakD(w, in); });
    // Lives outside the steps because step 102 fills it and later steps take their parts from it.
    History history;
    run.step(102, [&] {
        // Shares a step with the antibodies: if this read throws, they are not reached in that
        // pass, and the later sections query for themselves.
        history = readHistory(run, pnr);
        antibodies(run, w, pnr, history.take(AntibodyPart));
    });
    run.step(103, [&] { screening(run, w, pnr, history.take(ScreeningPart)); });
    run.step(104, [&] { platform::DoEvents(); });
    run.step(105, [&] { remarks(run, w, pnr, history.take(RemarkPart)); });
    run.step(106, [&] { platform::DoEvents(); });
    run.step(107, [&] {
        // DC_DETAIL can replace DETAIL_BEI_BLUTGRUPPE, but the print switch is needed in either
        // case.
        const bool dc = (on("DETAIL_BEI_BLUTGRUPPE") || on("DC_DETAIL")) && on("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND");
        testSection(run, w, pnr, {QStringLiteral("dCoombs"), QStringLiteral("DCT:"), true, false,
                                  dc ? Readings::Dcmbs : Readings::None},
                    history.take(DcPart));
    });
    run.step(108, [&] { platform::DoEvents(); });
    run.step(109, [&] {
        // The || binds tighter than the ?:, so MC_DETAIL alone is enough for the readings, without
        // the print switch that detail includes.
        testSection(run, w, pnr, {QStringLiteral("MCoombs"), QStringLiteral("mDCT:"), false, true,
                                  detail || on("MC_DETAIL") ? Readings::Mcmbs : Readings::None},
                    history.take(McPart));
    });
    run.step(110, [&] {
        testSection(run, w, pnr, {QStringLiteral("Coombs"), QStringLiteral("ICT/SGP:"), false, false,
                                  detail ? Readings::IctSgp : Readings::None},
                    history.take(IctPart));
    });
    run.step(111, [&] {
        // The fields left out keep their defaults: no date needed, all rows of an admission, no
        // readings.
        if (!blank(text("IGG_SUBKLASSEN")))
            testSection(run, w, pnr, {QStringLiteral("IGGSUB"), QStringLiteral("IGG-SUB:")});
    });
    // The value "Dweak" turns off both sections below. A blank value turns off just the search;
    // the determination then depends on DU_BESTIMMUNG alone.
    const QString duSuche = text("DU_SUCHE");
    run.step(112, [&] {
        if (duSuche != QLatin1String("Dweak") && !blank(text("DU_BESTIMMUNG")))
            testSection(run, w, pnr, {QStringLiteral("DU_BEST"), QStringLiteral("Dweak-Bestimmung:")});
    });
    run.step(113, [&] {
        if (duSuche != QLatin1String("Dweak") && !blank(duSuche))
            testSection(run, w, pnr, {QStringLiteral("DU_SUCH"), QStringLiteral("Dweak-Suche:")});
    });
    // The configured count is also capped by the size of the name array, so a larger count does
    // not read past its end.
    for (int i = 0; i < gExtraTestCount && i < static_cast<int>(gExtraTestBez.size()); ++i) {
        run.step(114, [&] {
            // extraTable is called inside the step, so a table name it rejects fails in this step
            // like a failed read. The index i goes along for the readings.
            testSection(run, w, pnr, {extraTable(gExtraTestTabelle[i]), vb::rtrim(gExtraTestBez[i]) + QLatin1Char(':'),
                                      true, false, detail ? Readings::Extra : Readings::None, i});
        });
        // Checked after each test, so that no further table is read once the run has been left.
        if (run.left()) return;
    }
}

}  // namespace hemora::reports::befund
