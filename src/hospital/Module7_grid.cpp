// The reconciliation of a hospital-system patient with the patient master, closing every
// hospital-system lookup of the admission screen.
#include "hospital/Module7_hospital.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "data/PersonMatch.h"
#include "patients/Module6_admission.h"
#include "platform/Platform.h"

namespace Module7 {

using namespace hemora;
using S = IAdmissionScreen;

namespace {

const QString CR = QStringLiteral("\r");

// The hospital record as the reconciliation takes it from the panel.
struct KisRecord {
    QString name, vorname, gebdat, sex, lic, svnr;
};

}  // namespace

void set_grid(short& i_OK, Database& db1)
{
    Proc p("[Module7] Sub set_grid(i_OK As Integer, db1 As Database)", {{"i_OK", int(i_OK)}, {"db1", objParam}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    KisRecord k;
    p(2, [&] {
        s->setGridVisible(S::Grid::SSDataGrid1, false);
        s->clearGrid(S::Grid::SSDataGrid1);
        s->setPanelVisible(S::Panel::FLokal, true);
        k.name = s->caption(S::Caption::Lkisname);
        k.vorname = s->caption(S::Caption::LKISVorname);
        k.gebdat = s->caption(S::Caption::LKISGEBDAT);
        k.sex = vb::rtrim(s->caption(S::Caption::LKisGeschl));
        k.lic = vb::trim(s->caption(S::Caption::Lkislic));
        k.svnr = (vb::trim(s->caption(S::Caption::Lkissvnr)) + QStringLiteral("    ")).left(4);
        if (k.svnr == QLatin1String("0000") || vb::trim(k.svnr).isEmpty()) k.svnr.clear();
        i_OK = 0;
        for (QString* g : {&gKisPatNr, &gKisSvNr, &gKisName, &gKisVorname, &gKisGebDat, &gKisGeschlecht}) g->clear();
    });
    const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    const bool showAll = settings::integer(QStringLiteral("PATEIN_SHOWALLPAT")) != 0;
    const QString select = QStringLiteral("SELECT Pnr, Name, vorname, gdat, gebdat, GESCHLECHT, dvnr1, SVNR, intpst, BGR "
                                          "FROM patstamm WHERE aktiv = -1 AND ");
    QString where, savedWhere;
    db::Params params, savedParams;
    // The gate's rows: every row carrying the case's number whatever its name, and the namesakes of
    // the birth date in their cleaned form; the list shows these and only these.
    QStringList candidates;
    person::Match whole;
    person::Outside outside;
    p(3, [&] {
        const bool onlyLic = settings::integer(QStringLiteral("PATEIN_ONLY_SEEK_WITH_LIC")) == 1;
        outside = {k.lic, onlyLic ? QString() : k.name, k.vorname, onlyLic ? QString() : k.gebdat, QString()};
        whole = person::decide(db1, outside);
        // A new patient waiting for the work list carries the number: nobody else is offered it.
        if (whole.isPerson() && whole.person()->queued())
            platform::MsgBox(person::take(db1, outside).refusal, platform::vbOKOnly | platform::vbInformation);
        QStringList carrying;
        for (const person::Candidate& c : whole.candidates) {
            if (!c.queued()) candidates << c.pnr;
            if (!c.queued() && !k.lic.isEmpty() && c.lic == k.lic) carrying << c.pnr;
        }
        const bool byLic = !carrying.isEmpty() &&
                           (lindgau || settings::integer(QStringLiteral("PATEIN_FOUNDLIC_ONLY_ONE_PATIENT")) == 1);
        if (byLic) {
            candidates = carrying;
            s->setButtonEnabled(S::Button::pbBGRFromKorvadoc, false);
        } else if (lindgau) {
            s->setButtonEnabled(S::Button::pbBGRFromKorvadoc, true);
            s->setButtonEnabled(S::Button::pbshowKorvadoc2, true);
        }
        QStringList marks;
        params.clear();
        for (const QString& pnr : candidates) {
            marks << QStringLiteral("?");
            params << pnr;
        }
        where = candidates.isEmpty() ? QStringLiteral("pnr IS NULL") : QStringLiteral("pnr IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        savedWhere = where;
        savedParams = params;
    });
    db::Recordset rs;
    p(4, [&] { rs = db1.query(select + where, params); });
    bool bEditYes = false;
    // Any accepted change of the run replaced a row version the narrowed statement would name.
    bool anyYes = false;
    const int found = rs.RecordCount();
    // A row of another hospital number was found: admitting the case's patient anew stays open.
    bool otherNumber = false;
    if (found > 0) {
        const QString bezLic = settings::text(QStringLiteral("BEZ_LIC"));
        const auto patientLine = [&] {
            return QStringLiteral("Patient ") + k.name + QLatin1Char(' ') + k.vorname + QStringLiteral(" Geboren am ") +
                   k.gebdat + QLatin1Char(' ') + rs.text(QStringLiteral("Pnr")) + CR + CR;
        };
        const auto rowLic = [&] { return vb::trim(rs.field(QStringLiteral("dvnr1")).toString()); };
        // A proposal goes to the row the gate takes for the hospital's number, never to another's.
        const auto propose = [&](const QString& text, short art, const QString& wert, const QString& lokal) {
            const person::Decided who = person::chosen(db1, outside, vb::trim(rs.text(QStringLiteral("Pnr"))));
            bEditYes = false;
            if (!who) return;
            Patientenstamm_Aendern(patientLine() + text, art, wert, *who.taken, bEditYes, lokal, db1);
            anyYes = anyYes || bEditYes;
        };
        // The list narrows only to the row the gate takes as the person: of several rows carrying
        // the number, or several without one, none is taken for the user.
        const auto narrow = [&] {
            if (!whole.isPerson() || whole.person()->pnr != vb::trim(rs.text(QStringLiteral("Pnr")))) return;
            where += QStringLiteral(" AND intpst = ?");
            params << vb::trim(rs.text(QStringLiteral("intpst")));
        };
        // Family name, first name, birth date, sex: a NULL in the master is no difference.
        const auto demographics = [&] {
            struct F { const char* column; short art; const char* head; const char* tail; const QString* kis; };
            const QString birthColumn = k.gebdat.mid(2, 1) == QLatin1String(".") ? QStringLiteral("gdat") : QStringLiteral("gebdat");
            const F fields[] = {{"Name", 3, "Unterschiedliche Familiennamen", " der Familienname vom KIS ", &k.name},
                                {"vorname", 4, "Unterschiedliche Vornamen", " der Vorname vom KIS ", &k.vorname},
                                {nullptr, 5, "Unterschiedliches Geburtsdatum", " das Geburtsdatum vom KIS ", &k.gebdat},
                                {"GESCHLECHT", 6, "Unterschiedliches Geschlecht", " das Geschlecht vom KIS ", &k.sex}};
            for (const F& f : fields) {
                const QString column = f.column ? QString::fromLatin1(f.column) : birthColumn;
                const QVariant m = rs.field(column);
                if (m.isNull()) continue;
                const QString master = vb::rtrim(m.toString()).toUpper();
                if (master == f.kis->toUpper()) continue;
                const QString shown = f.art == 5 ? Module8::ChangeDat2DDMMYYYY(vb::rtrim(*f.kis)) : vb::rtrim(*f.kis);
                propose(QString::fromUtf8(f.head) + CR + QStringLiteral("KIS: ") + *f.kis + QStringLiteral(" Hemora: ") +
                            master + QString::fromUtf8(f.tail) + shown + QStringLiteral(" wird übernommen!") + CR,
                        f.art, vb::trim(*f.kis), master);
            }
        };
        // The hospital number decides before any question: a row carrying another number is
        // another person and gets no proposal; the row carrying the case's number is the person.
        QStringList others;
        const auto otherPerson = [&] {
            if (!person::carriesOther(k.lic, rowLic())) return false;
            otherNumber = true;
            others << QStringLiteral("Der ") + bezLic + QStringLiteral(" vom KIS (") + k.lic + QStringLiteral(") und der von Patient ") +
                          vb::trim(rs.text(QStringLiteral("Pnr"))) + QStringLiteral(" (") + rowLic() +
                          QStringLiteral(") stimmen NICHT überein: ein anderer Patient, es wird nichts übernommen.");
            return true;
        };
        const auto tellOthers = [&] {
            if (!others.isEmpty()) platform::MsgBox(others.join(CR), platform::vbOKOnly | platform::vbInformation);
        };
        if (found > 1) {
            p(5, [&] {
                bool carried = false, licGiven = false;
                for (rs.MoveFirst(); !rs.isEOF() && !k.lic.isEmpty(); rs.MoveNext())
                    if (rowLic() == k.lic) {
                        carried = true;
                        break;
                    }
                if (!carried) rs.MoveFirst();
                for (; !rs.isEOF(); rs.MoveNext()) {
                    if (otherPerson()) {
                        s->setButtonEnabled(S::Button::Command3, true);
                        i_OK = 2;
                        continue;
                    }
                    // The number's question comes first and is the choice: only the row carrying
                    // the number or taking it now is offered the hospital's other values, and once a
                    // row carries or took it no other row is offered anything. Without a number on
                    // either side several rows are nobody's: none is offered anything.
                    if (k.lic.isEmpty()) {
                        i_OK = 1;
                        continue;
                    }
                    bool stop = false;
                    {
                        const QVariant m = rs.field(QStringLiteral("dvnr1"));
                        const QString lic = vb::trim(m.toString());
                        const QString takes = QStringLiteral("Der ") + bezLic + QStringLiteral(" vom KIS (") + k.lic +
                                              QStringLiteral(") wird übernommen!");
                        if (lic.isEmpty() && licGiven) {
                            i_OK = 1;
                            continue;
                        } else if (lic.isEmpty()) {
                            propose((m.isNull() ? QStringLiteral("Der LIC im Patientenstamm ist NICHT vorhanden!")
                                                : QStringLiteral("Der LIC im Patientenstamm ist nicht vorhanden!")) +
                                        CR + takes + CR,
                                    1, k.lic, QString());
                            licGiven = bEditYes;
                            i_OK = 1;
                            if (!licGiven) continue;
                            stop = true;
                        } else {
                            i_OK = 0;
                            if (!showAll) narrow();
                        }
                    }
                    demographics();
                    // The person is found: the namesakes behind it get no proposals.
                    if (carried) stop = true;
                    if (!k.svnr.isEmpty()) {
                        const QVariant m = rs.field(QStringLiteral("SVNR"));
                        const QString svnr = vb::trim(m.toString());
                        const QString kis = vb::trim(k.svnr);
                        const QString takes = QStringLiteral("Die SVNR vom KIS (") + kis + QStringLiteral(") wird übernommen!");
                        if (m.isNull()) {
                            propose(QStringLiteral("Die SVNR im Patientenstamm ist NICHT vorhanden.") + CR + takes, 2, kis, QString());
                            i_OK = 2;
                        } else if (svnr.isEmpty()) {
                            propose(QStringLiteral("Die SVNR ist im Patientenstamm NICHT vorhanden.") + CR + takes, 2, kis, QString());
                            i_OK = 2;
                        } else if (svnr == k.svnr) {
                            if (!showAll && !carried) {
                                narrow();
                                break;
                            }
                        } else {
                            propose(QStringLiteral("Die SVNR vom KIS (") + kis + QStringLiteral(") ") + CR +
                                        QStringLiteral("und die vom Patientenstamm (") + svnr +
                                        QStringLiteral(") stimmen NICHT überein!") + CR +
                                        QStringLiteral("Die SVNR vom KIS wird übernommen!"),
                                    2, kis, svnr);
                            i_OK = 3;
                        }
                    }
                    if (stop) break;
                }
                tellOthers();
            });
        } else {
            p(6, [&] {
                rs.MoveFirst();
                if (!lindgau) return;
                const QString archive = vb::rtrim(s->caption(S::Caption::lKISBGR));
                const QString local = vb::rtrim(rs.text(QStringLiteral("BGR")));
                bool nb = false;
                if (!mod_hemorauh::CheckBGR_KIS2HMR_V1(archive, local, nb))
                    platform::MsgBox(QStringLiteral("Blutgruppe Hemora zu Korvadoc ist unterschiedlich  Hemora: ") + local +
                                     QStringLiteral(" Korvadoc: ") + archive + QStringLiteral("\r\nDie Diskrepanz ist abzuklären"));
                if (nb)
                    platform::MsgBox(QStringLiteral("Bei Blutgruppe Hemora oder Blutgruppe Korvadoc wurde eine nicht bestimbare "
                                                    "Blutgruppe festgestellt  Hemora: ") +
                                     local + QStringLiteral(" Korvadoc: ") + archive);
            });
            bool another = false;
            p(7, [&] {
                i_OK = 0;
                another = otherPerson();
                if (another) {
                    s->setButtonEnabled(S::Button::Command3, true);
                    i_OK = 5;
                    tellOthers();
                    return;
                }
                demographics();
            });
            p(8, [&] {
                if (k.lic.isEmpty() || another) return;
                const QVariant m = rs.field(QStringLiteral("dvnr1"));
                const QString lic = vb::trim(m.toString());
                const QString takes = QStringLiteral("Der ") + bezLic + QStringLiteral(" vom KIS (") + k.lic + QStringLiteral(") wird übernommen!");
                if (m.isNull()) {
                    propose(QStringLiteral("Der LIC im Patientenstamm ist nicht vorhanden!") + CR + takes + CR, 1, k.lic, QString());
                    i_OK = 4;
                } else if (lic.isEmpty()) {
                    propose(QStringLiteral("Der LIC ist im Patientenstamm NICHT vorhanden!") + CR + takes + CR, 1, k.lic, QString());
                    i_OK = 4;
                } else {
                    if (!showAll) narrow();
                    s->setButtonEnabled(S::Button::Command3, false);
                    i_OK = 0;
                }
            });
            p(9, [&] {
                if (k.svnr.isEmpty() || another) return;
                const QVariant m = rs.field(QStringLiteral("SVNR"));
                const QString svnr = vb::trim(m.toString());
                const QString kis = vb::trim(k.svnr);
                const QString takes = QStringLiteral("Die SVNR vom KIS (") + kis + QStringLiteral(") wird übernommen!");
                if (m.isNull()) {
                    propose(QStringLiteral("Die SVNR ist NICHT im Patientenstamm vorhanden.") + CR + takes, 2, kis, QString());
                    i_OK = short(i_OK + 20);
                } else if (svnr.isEmpty()) {
                    propose(QStringLiteral("Die SVNR im Patientenstamm ist NICHT vorhanden.") + CR + takes, 2, kis, QString());
                    i_OK = short(i_OK + 20);
                } else if (svnr == k.svnr) {
                    if (i_OK > 0 && !showAll) narrow();
                } else {
                    propose(QStringLiteral("Die SVNR vom KIS (") + kis + QStringLiteral(") ") + CR +
                                QStringLiteral("und die im Patientenstamm (") + svnr + QStringLiteral(") stimmen NICHT überein!") +
                                CR + takes,
                            2, kis, svnr);
                    i_OK = short(i_OK + 10);
                }
            });
        }
        p(10, [&] {
            if (anyYes) Module6::pateinneu_ssdbgrid1_fill(select + savedWhere, savedParams, db1);
            else Module6::pateinneu_ssdbgrid1_fill(select + where, params, db1);
        });
    }
    p(11, [&] {
        s->setGridVisible(S::Grid::SSDataGrid1, true);
        const int rows = s->gridRowCount(S::Grid::SSDataGrid1);
        if (rows > 0) {
            s->setButtonEnabled(S::Button::CKISLOkal, true);
            s->setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Gefundene Patienten"));
            if (!showAll && !otherNumber) s->setButtonEnabled(S::Button::Command3, false);
            // Another person is never marked for the user.
            if (rows == 1 && !otherNumber) s->selectGridRow(S::Grid::SSDataGrid1, 0);
        } else {
            s->setButtonEnabled(S::Button::Command3, true);
            s->setButtonEnabled(S::Button::Command2, true);
            s->setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!"));
        }
    });
    p(12, [&] {
        s->setCaptionVisible(S::Caption::LkisMeldung, true);
        s->setCaption(S::Caption::LkisMeldung, QStringLiteral("Ergebnis erfaßt"));
        platform::DoEvents();
    });
}

}  // namespace Module7
