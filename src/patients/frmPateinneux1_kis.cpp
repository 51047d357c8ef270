// The admission screen's hospital-system road: the case search, the request to the request program
// and the poll of its reply file, the extended search and the takeover onto a local patient.
#include "patients/frmPateinneux1.h"

#include "controls/DataGrid.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/LookupServices.h"
#include "patients/AdmissionGlobals.h"
#include "patients/KisRequest.h"
#include "patients/Module6_admission.h"
#include "patients/Module6_kis.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

namespace hemora {

namespace {

template <class E>
constexpr size_t kisIndex(E e) { return static_cast<size_t>(e); }

const QString KisCrLf = QStringLiteral("\r\n");
const QString KisLookup = QStringLiteral("Patientendaten vom KIS");

QString rfcHeader()
{
    const QDateTime now = clock::now();
    const QString user = vb::trim(gUserCode).isEmpty() ? QStringLiteral("0") : vb::trim(gUserCode);
    return now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("H:mm:ss")) +
           QLatin1Char(' ') + user + QLatin1Char(' ') + QString::number(QApplication::topLevelWidgets().size()) + KisCrLf;
}

bool tracing() { return settings::integer(QStringLiteral("TRACE_RFC")) == 1; }

// An entry of RFC.LOG: header, TAB and text; `blank` adds the empty line that most entries leave.
void rfcEntry(const QString& text, bool blank = true)
{
    if (tracing()) appendAnsi(platform::ProgramFile(QStringLiteral("RFC.LOG")), rfcHeader() + QLatin1Char('\t') + text + KisCrLf + (blank ? KisCrLf : QString()));
}
void rfcBare(const QString& text, bool blank)
{
    if (tracing()) appendAnsi(platform::ProgramFile(QStringLiteral("RFC.LOG")), text + KisCrLf + (blank ? KisCrLf : QString()));
}

// The reply file of a case number; empty when the number would name a file outside the folder.
QString replyFile(const QString& kisNr)
{
    const QString name = vb::trim(kisNr);
    if (!kis::plainReplyName(name)) return {};
    const QString folder = platform::ProgramFolder();
    const QFileInfo file(QDir(folder), name + QStringLiteral(".ERG"));
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QDir(folder).absolutePath())) return {};
    return file.absoluteFilePath();
}

}  // namespace

// ---- the search

void frmPateinneux1::kisSearch(Proc& p)
{
    const kis::LookupSettings ls{settings::integer(QStringLiteral("GET_FROM_DUKO")), settings::integer(QStringLiteral("PATDAT_SYSTEMA")),
                                 settings::integer(QStringLiteral("GET_FROM_PCS")), settings::integer(QStringLiteral("GET_FROM_SAP")),
                                 settings::integer(QStringLiteral("GET_FROM_HL7"))};
    LookupServices& svc = lookupServices();
    const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    const kis::Lookup lookup = kis::chooseLookup(vb::trim(fieldText(Field::TKisNr)), ls);
    // A lookup whose service the start did not fill is an error of the program; nothing else runs.
    bool wired = true;
    switch (lookup) {
    case kis::Lookup::Request: wired = lindgau ? bool(svc.GetPatInfoLindgauPortwerk) : bool(svc.set_grid); break;
    case kis::Lookup::Duko: wired = bool(svc.get_from_duko_land_xrb); break;
    case kis::Lookup::Systema: wired = svc.get_from_systema && svc.set_grid; break;
    case kis::Lookup::Pcs: wired = bool(svc.get_from_pcs); break;
    case kis::Lookup::PcsMerant: wired = bool(svc.get_from_pcs_merant); break;
    case kis::Lookup::Sap: wired = bool(svc.get_from_SAP); break;
    case kis::Lookup::Hl7: wired = bool(svc.get_from_HL7); break;
    case kis::Lookup::None: break;
    }
    if (!wired) {
        p(20, [&] { throw HemoraError(err::InternalError, KisLookup + QStringLiteral(" ist nicht verfügbar")); });
        return;
    }
    p(21, [&] { setFieldText(Field::TKisNr, vb::trim(fieldText(Field::TKisNr))); });
    p(22, [&] { reset_kisdaten(); });
    p(23, [&] {
        setTabEnabled(3, true);
        setTabEnabled(2, false);
        setCurrentTab(3);
        setPanelVisible(Panel::FKis, true);
    });
    if (lookup == kis::Lookup::Request) {
        p(24, [&] {
            timer4_->stop();
            timer3_->stop();
            iVersuche_ = 1;
            rfcEntry(QStringLiteral("VOR Call ANFORDERUNG_SENDEN - Versuche = ") + kis::signedNumber(iVersuche_));
            rfcBare(QStringLiteral("Variable TKIsNr = ") + fieldText(Field::TKisNr), false);
        });
        p(25, [&] {
            if (!lindgau) anforderung_senden(iVersuche_);
            else svc.GetPatInfoLindgauPortwerk(fieldText(Field::TKisNr));
        });
        p(26, [&] {
            if (vb::rtrim(caption(Caption::Lkisname)).isEmpty()) setButtonEnabled(Button::Command3, false);
        });
        return;
    }
    const QString number = vb::trim(fieldText(Field::TKisNr));
    if (lookup == kis::Lookup::Duko || lookup == kis::Lookup::Systema) {
        kis::CaseNumber c;
        p(27, [&] {
            c = kis::prepareRegional(number);
            if (c.refused) {
                platform::MsgBox(QStringLiteral("Die Fallnummer ") + number + QStringLiteral(" ist keine gültige Fallnummer."),
                                 platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
                return;
            }
            if (number.size() == 7) setFieldText(Field::TKisNr, c.number);
            if (c.classLetter) {
                setBoxState(Box::ChKlasse, 1);
                setFieldText(Field::TKlasse, QStringLiteral("A"));
            }
        });
        if (c.refused) return;
        if (lookup == kis::Lookup::Duko) {
            QString khname;
            p(28, [&] {
                const QString sql = QStringLiteral("SELECT KHNAME FROM landxrb WHERE hemora_duko = 'P' AND aktiv = -1 ORDER BY pos");
                const db::Recordset rs = db_.query(sql);
                if (rs.isEOF())
                    platform::MsgBox(QStringLiteral("In der Tabelle 'LANDXRB' wurde kein gültiger KHNAME gefunden. ") + sql);
                else
                    khname = vb::trim(rs.text(QStringLiteral("KHNAME")));
            });
            p(29, [&] { svc.get_from_duko_land_xrb(c.prefix, c.casePart, khname, db_); });
        } else {
            short errors = 0;
            p(30, [&] { svc.get_from_systema(c.prefix, c.casePart, errors); });
            p(31, [&] {
                short ok = 0;
                if (errors <= 1) svc.set_grid(ok, db_);
            });
        }
        return;
    }
    p(32, [&] {
        switch (lookup) {
        case kis::Lookup::Pcs: svc.get_from_pcs(number, db_); break;
        case kis::Lookup::PcsMerant: svc.get_from_pcs_merant(number, db_); break;
        case kis::Lookup::Sap: svc.get_from_SAP(QString(), fieldText(Field::TKisNr), db_); break;
        case kis::Lookup::Hl7:
            if (settings::integer(QStringLiteral("KILL_LEFT_NULL_BEI_AZ")) == 1 && fieldText(Field::TKisNr).startsWith(QLatin1Char('0')))
                setFieldText(Field::TKisNr, fieldText(Field::TKisNr).mid(1));
            svc.get_from_HL7(QString(), fieldText(Field::TKisNr), db_);
            break;
        default: break;  // e.g. a 14-character number on a site with the regional lookup only
        }
    });
}

void frmPateinneux1::anforderung_senden(short versuche)
{
    Proc p("[Module6] Sub anforderung_senden(versuche As Integer)", {{"versuche", int(versuche)}});
    p(1, [&] {
        rfcEntry(QStringLiteral("ANFORDERUNG_SENDEN AN --> ") + platform::ProgramFolder() + QStringLiteral("\\") +
                     vb::trim(fieldText(Field::TKisNr)) + QStringLiteral(".ERG"),
                 false);
        rfcEntry(QStringLiteral("Ergebnisfile erfolgreich geöffnet! "));
    });
    p(2, [&] {
        timer4_->setInterval(100);
        timer4_->start();
    });
}

QLabel* frmPateinneux1::kisTitle(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

void frmPateinneux1::reset_kisdaten()
{
    Proc p("[Module6] Sub reset_kisdaten()");
    p(1, [&] {
        for (Caption c : {Caption::LKISGEBDAT, Caption::LKISGebname, Caption::LKisGeschl, Caption::LKISKlasse, Caption::Lkislic,
                          Caption::Lkismac20, Caption::LkisMeldung, Caption::Lkisname, Caption::Lkisstation, Caption::Lkissvnr,
                          Caption::Lkistitel, Caption::LKISVorname, Caption::lKISkorvadoc, Caption::lKISBGR, Caption::lKISBGRKH})
            captions_[kisIndex(c)]->setText(QString());
        kisSvnrWhole_.clear();
        setPanelVisible(Panel::FKis, false);
        for (Caption c : {Caption::LKISGEBDAT, Caption::LKISGebname, Caption::LKisGeschl, Caption::LKISKlasse, Caption::Lkislic,
                          Caption::Lkismac20, Caption::LkisMeldung, Caption::Lkisname, Caption::Lkisstation, Caption::Lkissvnr,
                          Caption::Lkistitel, Caption::LKISVorname})
            setCaptionVisible(c, false);
        for (const char* t : {"LKGebdat", "Lkname", "Lkvorname", "LKGeschl", "LKSvNrTitel", "LKGebName", "LkTitel", "LKLIC",
                              "LKMAC20", "LKStation", "LKlasse"})
            if (QLabel* l = kisTitle(t)) l->setVisible(false);
        setPanelVisible(Panel::FLokal, false);
        timer3_->stop();
        setButtonEnabled(Button::Command2, false);
        setButtonEnabled(Button::CKISLOkal, false);
        setGridVisible(Grid::SSDataGrid1, false);
    });
}

// ---- the request

void frmPateinneux1::Timer4_Timer()
{
    Proc p("[frmPateinneux1] Private Sub Timer4_Timer()");
    p(1, [&] { rfcEntry(QStringLiteral("START - TIMER4 ")); });
    p(2, [&] {
        timer4_->stop();
        setCaptionVisible(Caption::LkisMeldung, false);
    });
    p(3, [&] {
        const QString number = vb::trim(fieldText(Field::TKisNr));
        if (number.size() == 16) setFieldText(Field::TKisNr, kis::widened(number));
    });
    p(4, [] { platform::DoEvents(); });
    p(5, [] {
        if (settings::integer(QStringLiteral("GET_ANFORDERUNG_RFC")) == 1) settings::setInteger(QStringLiteral("ANZAHL_VERSUCHE"), 2000);
    });
    p(6, [&] {
        timer3_->setInterval(5000);
        timer3_->start();
        iVersuche_ = 0;
    });
    p(7, [&] { cmddde_Click(); });
    p(8, [&] { setCurrentTab(0); });
}

short frmPateinneux1::MakeConnection(short clientlinkmode)
{
    Proc p("[frmPateinneux1] Private Function MakeConnection(clientlinkmode As Integer) As Integer",
           {{"clientlinkmode", int(clientlinkmode)}});
    short result = 0;
    QLabel* akut = findChild<QLabel*>(QStringLiteral("Laktext"));
    p(1, [&] { akut->setText(vb::trim(QString::number(gAcuteIssueMode))); });
    const std::pair<QWidget*, const char*> links[] = {{captions_[kisIndex(Caption::l_anwendercode)], "ANWENDERCODE"},
                                                      {captions_[kisIndex(Caption::lfd)], "LFDNR"},
                                                      {akut, "lAkut"},
                                                      {fields_[kisIndex(Field::TKisNr)], "KISTEXT"}};
    int step = 2;
    // Plain names, not a structured binding: a lambda captures them with every compiler.
    for (const auto& link : links) {
        QWidget* const control = link.first;
        const char* const item = link.second;
        p(step++, [&] {
            const short e = Module10::CreateLink(control, QStringLiteral("rfc_anf"), QStringLiteral("FrmRFCANF"),
                                                 QString::fromLatin1(item), clientlinkmode);
            if (e == 282) result = 282;
            else if (e == 0) result = 0;
        });
    }
    return result;
}

void frmPateinneux1::cmddde_Click()
{
    Proc p("[frmPateinneux1] Private Sub cmddde_Click()");
    p(1, [] { platform::DoEvents(); });
    p(2, [] { rfcEntry(QStringLiteral("START - CMDDDE ")); });
    short r = 0;
    p(3, [&] { r = MakeConnection(Module10::LinkManual); });
    if (p.left()) return;
    if (r == 0) {
        p(4, [&] { MakeConnection(Module10::LinkNone); });
        return;
    }
    if (r != 282) return;
    double task = 0;
    p(5, [&] { task = Module10::startApp(vb::trim(settings::text(QStringLiteral("PATH_KIS_GET_PROGRAMM")))); });
    if (p.left() || task == 0) return;
    p(6, [&] {
        if (MakeConnection(Module10::LinkManual) == 282) platform::MsgBox(QStringLiteral("Kann leider keine Verbindung aufbauen!"));
    });
}

// ---- the poll

void frmPateinneux1::Timer3_Timer()
{
    timer3_->stop();
    const short limit = settings::integer(QStringLiteral("ANZAHL_VERSUCHE"));
    try {
        rfcEntry(QStringLiteral("START - TIMER3 "));
        if (iVersuche_ >= limit) {
            timer4_->stop();
            setCurrentTab(3);
            setCaptionVisible(Caption::LkisMeldung, true);
            setCaption(Caption::LkisMeldung,
                       QStringLiteral("Timeout bei mehr als ") + kis::signedNumber(limit) + QStringLiteral(" Versuchen"));
        } else {
            // A case number that would name a file elsewhere never reads one: a failed try.
            const QString path = replyFile(fieldText(Field::TKisNr));
            QFile file(path);
            if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
                throw HemoraError(err::FileNotFound, QStringLiteral("File not found"));
            const QByteArray bytes = file.readAll();
            file.close();
            const QStringList v = kis::readDelimited(bytes);
            const kis::Reply kind = kis::classify(v);
            if (kind == kis::Reply::Short && v.size() < 2) throw HemoraError(62, QStringLiteral("Input past end of file"));
            setCurrentTab(3);
            if (kind == kis::Reply::Error) {
                setCaptionVisible(Caption::LkisMeldung, true);
                setCaption(Caption::LkisMeldung, v.at(1));
            } else {
                setButtonEnabled(Button::Command3, true);
                setButtonEnabled(Button::CBefDru2, false);
                if (kind == kis::Reply::Short) throw HemoraError(62, QStringLiteral("Input past end of file"));
                fillKisPanel(v);
                rfcEntry(QStringLiteral("ENDE - NACH DATENÜBERNAHME ") + kis::signedNumber(iVersuche_));
                const int missing = int(vb::trim(v.at(2)).isEmpty()) + int(vb::trim(v.at(3)).isEmpty());
                if (missing == 2) {
                    setCaptionVisible(Caption::LkisMeldung, true);
                    setCaption(Caption::LkisMeldung, v.at(3) + QStringLiteral(" Keine Daten vom KIS-System!"));
                } else {
                    showLocalMatches();
                }
            }
        }
        platform::DoEvents();
        rfcEntry(QStringLiteral("ENDE - TIMER3 "));
        ++iVersuche_;
    } catch (const HemoraError& e) {
        kisFailedTry(e.number(), e.description());
    } catch (const std::exception& e) {
        kisFailedTry(err::InternalError, QString::fromLocal8Bit(e.what()));
    }
}

void frmPateinneux1::kisFailedTry(long number, const QString& text)
{
    ++iVersuche_;
    timer3_->start();
    setCaptionVisible(Caption::LkisMeldung, true);
    setCaption(Caption::LkisMeldung, QString::number(iVersuche_) + QStringLiteral(". Abfrage negativ"));
    try {
        rfcEntry(QStringLiteral("LOOP - TIMER3    ---   ") + kis::signedNumber(iVersuche_) + QStringLiteral(". Abfrage negativ"));
        rfcBare(kis::signedNumber(number) + QLatin1Char(' ') + text, false);
    } catch (const HemoraError&) {
        // A trace that cannot be written is one more failed try, nothing else.
    }
    platform::DoEvents();
}

void frmPateinneux1::fillKisPanel(const QStringList& v)
{
    struct F { int value; Caption label; const char* title; bool upper; };
    const F fields[] = {{2, Caption::Lkisname, "Lkname", true},       {3, Caption::LKISVorname, "Lkvorname", true},
                        {4, Caption::LKISGEBDAT, "LKGebdat", false},  {5, Caption::LKisGeschl, "LKGeschl", true},
                        {6, Caption::Lkismac20, "LKMAC20", true},     {7, Caption::Lkislic, "LKLIC", true},
                        {8, Caption::Lkisstation, "LKStation", true}, {9, Caption::Lkissvnr, "LKSvNrTitel", true},
                        {10, Caption::Lkistitel, "LkTitel", true},    {11, Caption::LKISGebname, "LKGebName", true}};
    for (const F& f : fields) {
        const QString raw = v.at(f.value - 1);
        QString shown = f.upper ? vb::trim(raw).toUpper() : raw;
        // The panel shows four characters; the whole number is kept for the comparison and the store.
        if (f.label == Caption::Lkissvnr) kisSvnrWhole_ = shown;
        if (f.label == Caption::Lkissvnr && shown.size() > 4) shown = shown.left(4);
        const bool show = f.label == Caption::Lkisname || !vb::trim(raw).isEmpty();
        if (!show) continue;
        captions_[kisIndex(f.label)]->setText(shown);
        setCaptionVisible(f.label, true);
        if (f.title)
            if (QLabel* t = kisTitle(f.title)) t->setVisible(true);
        if (f.label == Caption::Lkissvnr) setKnownPatient(Known::SvNumber, shown);
    }
}

void frmPateinneux1::showLocalMatches()
{
    setPanelVisible(Panel::FLokal, true);
    short ok = 0;
    service(lookupServices().set_grid, "set_grid")(ok, db_);
    setGridVisible(Grid::SSDataGrid1, true);
    grid(Grid::SSDataGrid1)->raise();
    if (gridRowCount(Grid::SSDataGrid1) > 0) {
        setButtonEnabled(Button::CKISLOkal, true);
        setGridCaption(Grid::SSDataGrid1, QStringLiteral("Gefundene Patienten"));
        setButtonEnabled(Button::Command3, false);
        if (ok > 0) setButtonEnabled(Button::Command3, true);
        const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
        setButtonEnabled(Button::CBefDru2, !lindgau);
        if (lindgau) setButtonVisible(Button::CBefDru2, false);
    } else {
        setButtonEnabled(Button::Command3, true);
        setButtonEnabled(Button::CBefDru2, false);
        setButtonEnabled(Button::Command2, true);
        setGridCaption(Grid::SSDataGrid1, QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!"));
    }
    setCaptionVisible(Caption::LkisMeldung, true);
    setCaption(Caption::LkisMeldung, QStringLiteral("Ergebnis erfaßt"));
}

// ---- the extended search

void frmPateinneux1::Command2_Click()
{
    Proc p("[frmPateinneux1] Private Sub Command2_Click()");
    p(1, [&] {
        setButtonEnabled(Button::Command2, false);
        setButtonEnabled(Button::Command3, false);
        iKisErweitertNeu_ = 0;
        setButtonEnabled(Button::CBefDru2, false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        const QString name = caption(Caption::Lkisname), birthName = caption(Caption::LKISGebname);
        const QString first = caption(Caption::LKISVorname), birth = caption(Caption::LKISGEBDAT);
        const bool byBirthName = !vb::trim(birthName).isEmpty();
        const QString surname = byBirthName ? QStringLiteral("(name = ? OR name = ?)") : QStringLiteral("name = ?");
        db::Params params;
        const auto addSurname = [&] {
            params << name;
            if (byBirthName) params << birthName;
        };
        addSurname();
        params << first << birth;
        addSurname();
        params << first;
        addSurname();
        params << birth << first << birth;
        const QString sql = QStringLiteral("SELECT pnr, name, vorname, gdat, bgr, geschlecht, dvnr1, svnr, aktiv FROM patstamm "
                                           "WHERE aktiv = -1 AND ((") +
                            surname + QStringLiteral(" AND vorname = ? AND gdat = ?) OR (") + surname +
                            QStringLiteral(" AND vorname = ?) OR (") + surname +
                            QStringLiteral(" AND gdat = ?) OR (vorname = ? AND gdat = ?))");
        Module6::pateinneu_ssdbgrid1_fill(sql, params, db_);
    });
    p(3, [&] {
        if (gridRowCount(Grid::SSDataGrid1) > 0) {
            setGridCaption(Grid::SSDataGrid1, QStringLiteral("Gefundene Patienten der erweiterten Suche"));
            setButtonEnabled(Button::CKISLOkal, true);
            setButtonEnabled(Button::CBefDru2, true);
            if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1) {
                setButtonEnabled(Button::CBefDru2, false);
                setButtonVisible(Button::CBefDru2, false);
            }
            iKisErweitertNeu_ = 1;
        } else {
            setGridCaption(Grid::SSDataGrid1, QStringLiteral("Keine Patienten beider erweiterten Suche gefunden!"));
        }
    });
    p(4, [&] {
        setButtonEnabled(Button::Command3, true);
        Module2::ResetHourglass(this);
    });
}

// ---- the takeover onto a local patient

void frmPateinneux1::CKISLOkal_Click()
{
    Proc p("[frmPateinneux1] Private Sub CKISLOkal_Click()");
    const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    p(1, [&] {
        setButtonEnabled(Button::CKISLOkal, false);
        timer1_->start();
    });
    bool consent = true;
    p(2, [&] {
        if (iKisErweitertNeu_ != 1 || lindgau) return;
        iKisErweitertNeu_ = 0;
        consent = platform::MsgBox(QStringLiteral("Die neuen angezeigten Patientendaten aus dem KIS werden übernommen. Sind Sie "
                                                  "damit einverstanden?"),
                                   platform::vbOKCancel | platform::vbCritical) == platform::vbOK;
    });
    if (p.left()) return;
    if (!consent) {
        setButtonEnabled(Button::CKISLOkal, true);
        return;
    }
    // The marked row is the hospital's patient only when the gate takes it: a row carrying another
    // hospital number, or while another person carries the case's number, is another person, and
    // nothing of the case reaches it.
    std::optional<person::Taken> who;
    QString refusal;
    p.guard(4, [&] {
        const person::Outside outside{vb::trim(caption(Caption::Lkislic)), caption(Caption::Lkisname), caption(Caption::LKISVorname),
                                      caption(Caption::LKISGEBDAT), vb::trim(caption(Caption::Lkismac20))};
        person::Decided d = person::chosen(db_, outside, vb::trim(matchingPatientCell(QStringLiteral("PNR"))));
        who = std::move(d.taken);
        refusal = d.refusal;
    });
    if (!who) {
        // Refused: nobody is taken, and the panel no longer shows the last one who was.
        setTaken(std::nullopt);
        if (!refusal.isEmpty()) platform::MsgBox(refusal, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
        timer1_->stop();
        setButtonEnabled(Button::CKISLOkal, true);
        return;
    }
    setTaken(who);
    if (lindgau) {
        QString list;
        bool differs = false, agree = true, nb = false;
        QString kisBgr, localBgr;
        p(5, [&] {
            struct F { Caption label; const char* column; QString* global; const char* text; };
            const F fields[] = {{Caption::Lkislic, "LIC", &gKisPatNr, "LIC von KIS und Hemora sind unterschiedlich !! "},
                                {Caption::Lkisname, "Name", &gKisName, "Name von KIS und Hemora sind unterschiedlich !! "},
                                {Caption::LKISVorname, "VorName", &gKisVorname, "Vorname von KIS und Hemora sind unterschiedlich !! "},
                                {Caption::LKISGEBDAT, "gdat", &gKisGebDat, "Geburtsdatum von KIS und Hemora sind unterschiedlich !! "},
                                {Caption::Lkissvnr, "SVNR", &gKisSvNr, "SVNR von KIS und Hemora sind unterschiedlich !! "},
                                {Caption::LKisGeschl, "geschlecht", &gKisGeschlecht, "Geschlecht von KIS und Hemora sind unterschiedlich !! "}};
            if (selectedGridRow(Grid::SSDataGrid1) < 0) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
            for (const F& f : fields) {
                const QString kis = vb::rtrim(caption(f.label));
                const QString local = vb::rtrim(matchingPatientCell(QString::fromLatin1(f.column)));
                if (kis.isEmpty() || local.isEmpty() || kis == local) continue;
                if (f.label == Caption::Lkissvnr && Module6::sameSvnr(local, hospitalPatient(Hospital::SvNumber), kis)) continue;
                differs = true;
                list = vb::rtrim(list) + QString::fromUtf8(f.text) + KisCrLf;
                bPatUnterschiedlich_ = true;
                // The further admission shows the local value of a differing field.
                *f.global = local;
            }
        });
        p(6, [&] {
            kisBgr = vb::rtrim(caption(Caption::lKISBGR));
            localBgr = vb::rtrim(matchingPatientCell(QStringLiteral("BGR")));
            agree = mod_hemorauh::CheckBGR_KIS2HMR_V1(kisBgr, localBgr, nb);
            if (!agree) {
                differs = true;
                list += QStringLiteral("Blutgruppe von KIS und Hemora sind unterschiedlich !! ") + KisCrLf + QStringLiteral("Hemora: ") +
                        localBgr + QStringLiteral("    KIS: ") + kisBgr + KisCrLf;
            } else if (nb) {
                list += QStringLiteral("Bei Blutgruppe von KIS und Hemora wurde bei der Blutgruppe nicht bestimmbar festgestellt !! ") +
                        KisCrLf + QStringLiteral("Hemora: ") + localBgr + QStringLiteral("    KIS: ") + kisBgr + KisCrLf;
            }
        });
        if (p.left()) {
            setTaken(std::nullopt);
            return;
        }
        bool go = true;
        p(7, [&] {
            if (differs) {
                go = platform::MsgBox(list + QStringLiteral("Wollen Sie die Mehrfachaufnahme wirklich durchführen ?"),
                                      platform::vbYesNo | platform::vbQuestion, QStringLiteral("Hemora-Mehrfachaufnahme")) == platform::vbYes;
            } else if (nb) {
                platform::MsgBox(QStringLiteral("Bei der Blutgruppe von Hemora oder Korvadoc wurde nicht bestimmbar festgestellt !! ") +
                                 KisCrLf + QStringLiteral("Hemora: ") + localBgr + QStringLiteral(" Korvadoc: ") + kisBgr);
            }
        });
        if (!go) {
            // Declined: nobody is taken.
            setTaken(std::nullopt);
            timer1_->stop();
            setButtonEnabled(Button::CKISLOkal, true);
            return;
        }
        p(9, [&] {
            if (!agree) gAdmFromKisLocal = -1;
            const short kind = mod_hemorauh::CheckBGR_KIS2HMR_4MOREKISDATEN(kisBgr, localBgr);
            if (kind < 1 || kind > 3) return;
            static const char* questions[] = {
                "Im KIS ist zusätzlich eine Rhesusformel vorhanden !  KIS: ", "Im KIS ist zusätzlich ein Kell vorhanden !  KIS: ",
                "Im KIS ist zusätzlich eine RHFormel und ein Kell vorhanden !  KIS: "};
            const QString ask = kind == 2 ? QStringLiteral("Wollen Sie den in ihre Hemora-Stammdaten übernehmen ?")
                                          : QStringLiteral("Wollen Sie diese in ihre Hemora-Stammdaten übernehmen ?");
            if (platform::MsgBox(QString::fromUtf8(questions[kind - 1]) + kisBgr + QStringLiteral("   Hemora: ") + localBgr + KisCrLf + ask,
                                 platform::vbYesNo | platform::vbQuestion, windowTitle()) != platform::vbYes)
                return;
            const QString formel = mod_hemorauh::GetRHFormel(kind == 2 ? localBgr : kisBgr);
            const QString kell = mod_hemorauh::GetKell(kind == 1 ? localBgr : kisBgr);
            // The writer composes the group from the master as it stands under its lock and compares
            // the hospital's group with it; the list then shows what the master holds.
            const QString stored = service(lookupServices().Patientenstamm_Aendern4BGR, "Patientenstamm_Aendern4BGR")(
                *who, kisBgr, formel, kell, localBgr, db_);
            if (!stored.isNull()) grid(Grid::SSDataGrid1)->setCell(selectedGridRow(Grid::SSDataGrid1), QStringLiteral("BGR"), stored);
        });
    }
    p(10, [&] { startFurtherAdmission(QStringLiteral("KIS")); });
    p(11, [&] { setButtonEnabled(Button::CKISLOkal, true); });
    p(12, [&] {
        const short type = settings::integer(QStringLiteral("AUTOVUE_PATNRTYP"));
        if (type == 3 && vb::rtrim(fieldText(Field::t_Ortho_ExtAufnr)).isEmpty())
            setFieldText(Field::t_Ortho_ExtAufnr, fieldText(Field::TKisNr));
        if (type == 4 && vb::rtrim(fieldText(Field::t_Ortho_ExtAufnr)).isEmpty())
            setFieldText(Field::t_Ortho_ExtAufnr, caption(Caption::lTagesnummer));
    });
}

// ---- interface additions

bool frmPateinneux1::isPanelEnabled(Panel p) const { return panelWidget(p)->isEnabled(); }
void frmPateinneux1::setPanelEnabled(Panel p, bool e) { panelWidget(p)->setEnabled(e); }
bool frmPateinneux1::isCaptionEnabled(Caption c) const { return captions_[kisIndex(c)]->isEnabled(); }
void frmPateinneux1::setCaptionEnabled(Caption c, bool e) { captions_[kisIndex(c)]->setEnabled(e); }
bool frmPateinneux1::isFieldTabStop(Field f) const { return fields_[kisIndex(f)]->focusPolicy() & Qt::TabFocus; }
void frmPateinneux1::setFieldTabStop(Field f, bool on) { fields_[kisIndex(f)]->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

QLabel* frmPateinneux1::title(Title t) const
{
    // The SVNR caption of the panel is LKSvNrTitel: LKSvNr is the known patient's SVNR on tab 2.
    static const char* const names[] = {"Lkname",    "Lkvorname", "LKGebdat", "LKGeschl", "LKSvNrTitel", "LKGebName",
                                        "LkTitel",   "LKLIC",     "LKMAC20",  "LKStation", "LKlasse"};
    return kisTitle(names[kisIndex(t)]);
}
bool frmPateinneux1::isTitleVisible(Title t) const { return !title(t)->isHidden(); }
void frmPateinneux1::setTitleVisible(Title t, bool v) { title(t)->setVisible(v); }
bool frmPateinneux1::isTitleEnabled(Title t) const { return title(t)->isEnabled(); }
void frmPateinneux1::setTitleEnabled(Title t, bool e) { title(t)->setEnabled(e); }
void frmPateinneux1::raiseTitle(Title t) { title(t)->raise(); }
unsigned frmPateinneux1::captionColor(Caption c) const
{
    return captions_[kisIndex(c)]->palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu;
}
void frmPateinneux1::setCaptionColor(Caption c, unsigned rgb)
{
    QLabel* l = captions_[kisIndex(c)];
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(0xFF000000u | rgb)));
    l->setPalette(pal);
}
QString frmPateinneux1::hospitalName() const { return combo1_->currentText(); }

}  // namespace hemora
