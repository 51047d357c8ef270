// A workstation that does one of the program's writes over and over, through the program's own
// procedures and screens, and acknowledges each on standard output once it has been committed. The
// reliability tests kill it at random moments, or run several at once on one database.
//   hemora-reliability-child --sqlite <file> | --odbc -   <write> [count]
// writes:
//   patdat[:first copy number]   a versioned admission row
//   withdraw                     the blood-group result of the first seeded patient's second
//                                admission withdrawn: its request replaced by a new one
//   coombs:Q<first number>       a direct Coombs request of a new patient read on the Coombs screen
//                                under box and result presets set at random, its clicks drawn
//   cells:Z<first number>        a new patient's first blood-group reading with a few ABO cells
//                                clicked, under control-cell presets set at random; every other
//                                round cells read by hand where they decide
//   reading:G<first number>      the random road's blood-group reading events, one a round by turns
//   licsave:<tag>, licadmit:<tag> the patient window giving a patient of its own the hospital number
//                                "KR<tag>_<round>", and a new admission carrying the same one
//   lictake:<tag>                the hospital takeover giving a numberless patient of its own that number
//   worklist:W<first number>     a queued new patient whose case the feed moved to another number,
//                                taken by the blood-group work list without it; every other round
//                                her number another master row's, taken without it and its case
//   requeue:R<first number>      a patient's first reading withdrawn after the feed moved her case:
//                                queued again without it and the work list run
//   nstake:<tag>, nsfix:<tag>    a numberless namesake taken over by name and admitted under the
//                                hospital's case, and her birth date corrected meanwhile
//   casefeed:<tag>, caseadmit:<tag> the feed retiring a hospital number's older case "KF<tag>A_<round>"
//                                by its newer one, and admissions under the older case: refused for a
//                                numberless patient of the house, standing for the number's own
//   rowcopy:<column>             the first seeded admission's row versioned with the next value of
//                                the column (TAGESNUMM or Klasse), from 1 on
//   patnr[:letter[:offset[:months]]] a patient number (without a letter: all 26 in turn, from the
//                                offset), the months ahead of today
//   lfdnr                        a day number
//   admission[:name[:letter[:diamed]]] a new patient's admission with its blood-group and unit
//                                requests, stored by the admission screen; with "diamed" also its
//                                DiaMed number drawn with its work-list row; every other round
//                                first a hospital patient's admission the person gate refuses;
//                                by turns also a hospital takeover onto a group corrected meanwhile,
//                                onto namesakes of other numbers or a married name, a cancelled SAP
//                                admission, and an acute issue under presets set at random
//   receipt:<first unit>[:<pnr>] two units taken in and saved by the receipt screen; every other
//                                round beside a third another receipt stores before the save, every
//                                third after a bag the stock holds under a padded number (refused
//                                as held); every fourth then a donor's own bag for <pnr>, every
//                                fifth a supplier's line of an ordinary bag naming <pnr>
//   delivery:<first number>      the supplier's ISBT 128 file of two donation numbers imported, both
//                                lines taken over and the receipt saved; every other file also holds
//                                a unit without its group and one another receipt stores meanwhile
//   twin:<first number>[:spelled] one bag a round taken in by the receipt screen, the same
//                                donation numbers another workstation takes in at that moment:
//                                stored here, refused at entry as already held, or refused at the
//                                save as a duplicate; "spelled" types them by turns as the bag
//                                carries it, in lower case with the label's blanks, or with its flags
//   journey:<first unit>[:<pnr>] a unit received, assigned to a standing request on the assignment
//                                screen, completed, then either crossmatched, issued and given back,
//                                or released; destroyed from the stock; then a free unit of the pool
//                                assigned to the patient, another irradiated and a third deleted as
//                                entered in error on the stock list; every fourth round first an
//                                ISBT 128 file of a good unit beside a line to refuse, and a donation
//                                number typed with its check character, right or transposed (the
//                                transposed then typed with number and expiry only); after
//                                the receipt a transient failure (busy file, deadlock) at a random
//                                step of the next unit, which reruns it whole, while a second
//                                connection holds the unit's stock row a moment; each unit's label
//                                gives its own expiry, now and then first typed missing or past,
//                                then with number and expiry only (refused without a group); every
//                                third round the bag typed again in lower case with a blank (held),
//                                every sixth a bag whose formula contradicts its Rh D sign (refused,
//                                then typed with number and expiry only),
//                                every fifth a donor's own bag her stored group contradicts (refused),
//                                by turns then held for a new donor without a stored group,
//                                every seventh a delivery line of an ordinary bag naming a donor;
//                                every fourth round from the second also three bags of other groups
//                                and expiries scanned in a row through goods-in's barcode frame;
//                                every other pair of units is received and destroyed with the
//                                association's SAP goods movements, the receipt's and the
//                                destruction's units then meeting the transient failure too
//   road:<first unit>[:<pnr>]    a unit without crossmatch received, assigned (every other one's
//                                delivery data and expiry then corrected, every fourth one's first a
//                                year on, which is refused), issued (together with a unit of the shared
//                                request another workstation may be issuing), transfused and moved
//                                into the history; every third one then billed its emergency service,
//                                put back to issued on the status correction (by turns for yesterday)
//                                and transfused again;
//                                now and then a ready unit her corrected group ("B +", or "B"
//                                without its sign) or its expiry forbids; by turns her red cells
//                                released in an emergency, crossmatched "NEIN" and destroyed or
//                                transfused with their complication, crossmatched under her group
//                                then found written with the letter O, or answered "Inkompatibel"
//                                by the analyser and rung towards "JA"; every fifth round an event
//                                on whose a hospital case is
//   sameround:<first number>     a road round's person event (a retired case) and reading event (a
//                                formula before the hospital's takeover) numbered from one tag
//   analyserevents:<first unit>[:<pnr>] the road's analyser crossmatch events alone, by turns the
//                                incompatible rung towards "JA" and the analyser's newest word,
//                                each round's unit a hundred numbers on
//   issued:<first unit>[:<pnr>]  a unit without crossmatch received, assigned and issued
//   emergencyrelease:<first unit>:<pnr> a unit that needs a crossmatch received, assigned to <pnr>,
//                                released in an emergency, crossmatched incompatible after (it stays
//                                RES for her) and recorded as transfused with its complication
//   destroy:<first unit>         the issued unit recorded as destroyed at the ward ("destroyed",
//                                "refused" when it is no longer at her ward, or "unrecorded")
//   giveback:<first unit>        the issued FFP unit taken back on the return window (every other
//                                round a moment later): "returned" or "passed" (no return stands for it)
//   ready:<first unit>[:<pnr>]  a unit without crossmatch received and assigned (ready at once);
//                                its product is made irradiable
//   irradiate:<first unit>       the ready units switched to their irradiated product on the issue
//                                screen, one a round, while another workstation may be issuing it
//   issueone:<first unit>        the ready units issued from the list, one a round
//   issuewhenready:<first unit>  each unit issued from the list as soon as it is ready, while its
//                                assignment may still be completing on another workstation
//   crossmatched:<first unit>:<pnr> a unit that needs a crossmatch received, assigned to <pnr> and
//                                crossmatched as compatible (ready)
//   sendback:<first unit>        the ready units sent back to the crossmatch on the issue screen, one
//                                a round, while another workstation may be issuing the unit
//   handover:<pnr>               the blood-group analysis's hand-over of admission i+1 loaded
//   listaction:<first unit>[:<pnr>] a unit made ready, then on the issue screen switched to its
//                                irradiated product and issued, sent back to the crossmatch, or its
//                                request withdrawn, by turns; every other round first a free unit
//                                deleted, returned or destroyed from the stock list with SAP bookings
//   restore:<first unit>[:<product>] the units put back to issued on the status correction, one a round
//   emergency:<first unit>[:<product>] the administered units' emergency service billed afterwards
//   correct:<first unit>[:<product>[:beyond]] the units' delivery-note number and expiry corrected;
//                                with "beyond" every other one first typed a day beyond its receipt
//                                plus its product's shelf life, which is refused
//   readyalt:<first unit>[:<pnr>] an irradiated plasma (FFPB) received and made ready for <pnr>'s
//                                plasma request, which accepts it in place of its own product
//   withdrawone:<first unit>     the ready units' requests withdrawn on the issue screen, one a round,
//                                while another workstation may be issuing the unit
//   bcissueone:<first unit>      the ready units scanned on the barcode issue and issued, one a round
//   bcwithdrawone:<first unit>   the ready units scanned on the barcode issue and taken back, one a
//                                round, while another workstation may be issuing the unit
//   reserved:<first unit>:<pnr> a unit that needs a crossmatch received and assigned to <pnr>
//   stockcheck                   the stock check after a receipt run unseen, once a round
//   reject:<first unit>:<pnr>   the reserved units crossmatched as incompatible, one a round,
//                                while another workstation assigns units to the same request
//   take:<first unit>:<pnr>      a unit that needs a crossmatch received and assigned to <pnr>,
//                                acknowledged, never failing when another workstation took it
//   transfuse:<first unit>       the units issued by issued:<first unit> recorded as transfused, one
//                                a round, while another workstation may be recording the same unit
//   recording:<first unit>[:<pnr>] a unit without crossmatch received, assigned, issued and recorded as
//                                transfused with its supplier's queue row and EDI line
//   worksheet:<pnr>              the crossmatch work sheet of the patient's waiting units, each unit on
//                                it acknowledged
//   folderholder:<folder>        the exchange folder's collection claim taken as a server takes it
//                                and held ("held") until this process is killed or its parent ends
//   autovuefirst:<tag>, autovuesecond:<tag> the first and second reading of one AutoVue run (AutoVueRound.h)
//   autovuekp:<tag>          one AutoVue run's crossmatch taken on two workstations at once (AutoVueRound.h)
//   servernames:<tag>            an instrument server's run on a folder two names reach (AnalyserRound.h)
//   analyserkorr:<first>         an analyser's answers corrected before anyone took them over (AnalyserRound.h)
//   orderfiles:<first>           two analyser orders of a new patient a round put into the ASTM work file
//   xmarchive:<first unit>[:<pnr>] a unit crossmatched for <pnr> at a site handing the crossmatch
//                                document to the archive; every third one without her case number
//   xmmaster:<first unit>[:<pnr>], mastercorrect:<first unit>[:<pnr>] the same crossmatches while
//                                another workstation corrects her master after each assignment (ArchiveRound.h)
//   xmarchiveopen[:<pnr>]        the crossmatch list opened once, her case number given, handing
//                                over what is due
//   correction:<first unit>[:<pnr>], correctionopen[:<pnr>] a transfusion record put back to issued at an
//                                archive site, and the correction's opening offering what is pending;
//   restorewhenrecorded:<first unit> each unit put back to issued once it stands recorded (CorrectionRound.h)
//   donation:<first unit>, donationmeet:<first unit> an autologous donation stored and labelled, its
//                                labels logged in prints.log; "meet": two workstations on one number (DonationRound.h)
//   storno:<first unit>          a transfusion report of a unit handed to the archive and accepted
//                                there, then cancelled as after a status correction: its
//                                cancellation row and the report's mark
//   heparin:<first adm>[:<pnr>]  a heparin test request written as the admission writes it (admission
//                                number first + round), then its result stored on the heparin screen
//   heparinreq:<first adm>[:<pnr>] the requests alone
//   heparinmeet:<first adm>[:<pnr>] the result of the round's request stored on the heparin screen
//                                while another workstation stores the same one: "stored", "refused"
//                                (no open row left: nothing printed), or "gone" (not listed any more)
//   thrombo, thromboreq, thrombomeet: the same on the platelet-function window
//   xmorder:<first unit>[:<pnr>[:<days ahead>]] a unit that needs a crossmatch received, assigned to the standing
//                                request of <pnr> and completed with its crossmatch order to the
//                                analyser, under a new DiaMed number each round (the patient's
//                                earlier ones put aside); acknowledged with the order's number,
//                                then answered by the analyser ("answered <unit> <kind>")
//   reagent[:tag]                a reagent lot taken in (even rounds), then extended (odd rounds):
//                                "lot <number>" and "copy <number>"
//   requestid[:window]           an archive request drawn and filed, as a window of the named
//                                workstation (by default this one): "id <request id>"
//   docid:<folder>               a transfusion report handed to the archive with its PDF in
//                                <folder>, as workstation "WSD": "doc <document id>"
//   and the writes of LockRaces.h and GroupRaces.h
#include "support/Released.h"
#include "FindingSteps.h"
#include "UnitSteps.h"
#include "data/UnitExpiry.h"
#include "Workstation.h"
#include "AnalyserRound.h"
#include "ArchiveRound.h"
#include "CorrectionRound.h"
#include "DonationRound.h"
#include "CallerFailureEvents.h"
#include "AutoVueRound.h"
#include "OrderFilesRound.h"
#include "RequestIdRound.h"
#include "PersonEvents.h"
#include "CaseEvents.h"
#include "GroupEvents.h"
#include "LockRaces.h"
#include "CrossmatchWord.h"
#include "GroupRaces.h"
#include "reliability/JourneyBookings.h"
#include "PresetEvents.h"
#include "ReadingEvents.h"
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "reliability/child/delivery.h"
#include "archive/Lindgau_konsverab.h"
#include "archive/Lindgau_storno.h"
#include "instruments/astm/CASTMServer.h"
#include "archive/exchange/AKStatus.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"
#include "controls/vlxChoice.h"
#include "core/Clock.h"
#include "core/ClockMoving.h"
#include "core/Db.h"
#include "data/Isbt128.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/mod_hemorauh.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "hospital/exports/PcsWrite.h"
#include "patients/AdmissionGlobals.h"
#include "support/TakenPerson.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "reports/Printers.h"
#include "serology/frmHepaFunktion.h"
#include "serology/frmThromboFunktion.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "units/frmKons_aus.h"
#include "units/FrmEditKons.h"
#include "units/FrmEditKonsStatus.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmKonsEin.h"
#include "serology/diamed/frmDiaData.h"
#include "core/SettingsLoad.h"
#include "units/frmKonsEinList.h"
#include "units/frmKonsList.h"
#include "units/frmKonsRetour.h"
#include "units/frmKrtst.h"
#include "units/frmKonsVerabreicht.h"
#include "units/frmKonsZuweis.h"
#include "core/Proc.h"
#include "units/reagents/ReagentLots.h"
#include "serology/frmAntikUnt.h"
#include "serology/frmBgranalyse.h"
#include "serology/Module10.h"

#include <QElapsedTimer>
#include <QThread>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include "core/Proc.h"
#include "units/ordering/fKonsBedarf.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <unistd.h>

using namespace hemora;
using namespace hemora::reliability;

// The crossmatch work sheet of the patient's waiting units printed; each unit on a sheet that
// completed acknowledged ("sheet <unit>"), then the round.
void worksheetRound(const QString& pnr, const QString& workstation, db::Database& db)
{
    settings::setInteger(QStringLiteral("KP_ANFORDERUNG_DRUCK"), 1);
    const auto sheetRows = [&] {
        QMap<QString, QString> rows;
        const db::Recordset rs = db.query(QStringLiteral("SELECT INTKAZTMP, knr FROM k_az_tmp WHERE compname = ? AND aktiv = 0"), {workstation});
        for (const QVariantList& r : rs.rows()) rows.insert(r.at(0).toString(), r.at(1).toString().trimmed());
        return rows;
    };
    const QMap<QString, QString> before = sheetRows();
    HMLOCREP_1::kreuz_dru(db, pnr);
    const QMap<QString, QString> after = sheetRows();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key())) ack(QStringLiteral("sheet ") + it.value());
    ack(QStringLiteral("round"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) return 2;
    // The program's catalogue, as the program has it: its guards decide which copies a locked read grants.
    hemora::fillSiteSchema();
    // The workstation's own folder (its error protocol, its attempt files) lies beside the site, kept
    // over a restart as a workstation's disk is, and removed with the site.
    const QString shared = qEnvironmentVariable("HEMORA_SHARED_DIR");
    const QString workstation = qEnvironmentVariable("HEMORA_WORKSTATION", QStringLiteral("WS1"));
    QTemporaryDir scratch;
    const QString home = shared.isEmpty() ? scratch.path() : shared + QStringLiteral("/home-") + workstation;
    if (!QDir().mkpath(home)) return 2;
    qputenv("HEMORA_HOME", home.toLocal8Bit());
    gLogPatdat = QStringLiteral("\\PATDAT.LOG");
    gLogKonserven = QStringLiteral("\\KONSERVEN.LOG");
    gLogPatstamm = QStringLiteral("\\PATSTAMM.LOG");
    // The workstation's name: the same after a restart, so it finds its own locks again.
    gWorkstation = workstation;
    gUserCode = QStringLiteral("12");
    gReportPath = qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/templates/");
    // The folder the workstations share for their locks (the crossmatch screen's).
    gDaylyPath = shared;
    settings::applyBuiltIns();
    // No stock check after a save, and no automatic unit search after an admission: the
    // workstation does one write at a time.
    settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
    settings::setInteger(QStringLiteral("K_AUSWAHL"), 0);
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    platform::script::begin();
    // Prints go to a recording printer; the pause after the crossmatch sheet (waiting for the
    // printer) is not waited.
    auto letterPrinters = std::make_shared<LetterPrinters>(
        QList<reports::InstalledPrinter>{{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}});
    if (!shared.isEmpty()) letterPrinters->letters = shared + QStringLiteral("/letters.txt");
    printers() = letterPrinters;
    reports::setPrinterSystem(printers());
    // A write that fails is no kill: it ends the run with its protocol, for the test to show.
    ErrDesk::instance().setTestMode(true, [](const QString& protocol) {
        // A unit another workstation issued first: the booking refuses it with a message, the user
        // confirms and the booking goes on with the next marked unit.
        static const QRegularExpression refused(
            QStringLiteral("Die Konserve (\\S+) \\S+ ist für den Patienten \\S+ nicht zur Ausgabe bereit und wurde nicht ausgegeben"));
        if (const QRegularExpressionMatch m = refused.match(protocol); m.hasMatch() && (protocol.contains(QLatin1String("Prozedur:\tset_status_to_aus\r")) ||
                                                                   protocol.contains(QLatin1String("Prozedur:\tCmd_ausgabe_Click\r")))) {
            refusedIssues().insert(m.captured(1));
            ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
            return;
        }
        // A heparin, platelet-function or antibody request another workstation committed first: the
        // commit finds no open row, ends after the error window and stores nothing (each write reads
        // its own flag).
        if (protocol.contains(QLatin1String("Fehler-Nr:\t3021 ")) && protocol.contains(QLatin1String("Prozedur:\tCWeiter_Click\r"))) {
            heparinRefused() = true;
            lostCommit() = true;
            return;
        }
        fail(protocol);
    });
    // The data sources of the site's outside systems (the PCS stand-in), before any connection.
    if (!shared.isEmpty() && QFile::exists(shared + QStringLiteral("/odbc.ini")))
        qputenv("ODBCINI", (shared + QStringLiteral("/odbc.ini")).toLocal8Bit());
    QString target = args.at(2);
    if (target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    const bool sqlite = args.at(1) == QLatin1String("--sqlite");
    reliability::siteArguments() = {args.at(1), target};
    gDbArt = sqlite ? QStringLiteral("ACCESS") : QStringLiteral("SQLSERVER");
    gDbName = sqlite ? target : QString();
    gDbConnect = sqlite ? QString() : target;
    db::Database db = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
    if (const QString times = qEnvironmentVariable("HEMORA_RELIABILITY_TIMES"); !times.isEmpty()) timeStatements(times + QLatin1Char('-') + workstation);
    registerScreens();
    konsZuweisServices().pause = [](int) {};
    // The unit slip is a print of the report module whose template the site names; the workstation
    // here prints none.
    Module9::statusServices().konsbegleitschein_bar = [](const QString&, const QString&, const QString&, const QString&,
                                                         const QString&, short, db::Database&) {};
    // "write" or "write:argument:argument".
    const QString write = args.at(3).section(QLatin1Char(':'), 0, 0);
    const QString argument = args.at(3).section(QLatin1Char(':'), 1, 1);
    const QString second = args.at(3).section(QLatin1Char(':'), 2, 2);
    const long count = args.size() > 4 ? args.at(4).toLong() : -1;
    // "write:argument:argument:multi": a site that crossmatches a unit for several patients.
    if (args.at(3).section(QLatin1Char(':'), 3, 3) == QLatin1String("multi")) settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    // The road's administrations go into the supplier's transfusion message file in the site's
    // shared send folder, as on a site that ships them.
    // The road's site bills each administered unit as a service of its own (the emergency service is
    // billed afterwards as a copy of that row), under the product's service number as it stands.
    if (write == QLatin1String("road")) {
        settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG"), 1);
        settings::setInteger(QStringLiteral("LAND_XRB_LEISTUNG"), 1);
    }
    if ((write == QLatin1String("road") || write == QLatin1String("recording")) && !shared.isEmpty()) {
        QDir().mkpath(shared + QStringLiteral("/edi"));
        QDir().mkpath(shared + QStringLiteral("/trx"));
        gEdiSendPath = shared + QStringLiteral("/edi/");
        gEdiTrx400 = shared + QStringLiteral("/trx/");
    }
    // The recording's site queues a row for the supplier after each administration.
    if (write == QLatin1String("recording")) settings::setInteger(QStringLiteral("REDLINE_TRM"), 1);
    // Workstations started together say they are up and wait for the word to begin.
    if (qEnvironmentVariableIsSet("HEMORA_START_TOGETHER")) {
        QFile ready(shared + QStringLiteral("/ready-") + workstation);
        if (!ready.open(QIODevice::WriteOnly)) return 2;
        ready.close();
        while (!QFile::exists(shared + QStringLiteral("/go"))) QThread::msleep(1);
    }
    // Patient numbers a given number of months ahead: a month has 999 a letter, a long run needs more.
    if (const int months = args.at(3).section(QLatin1Char(':'), 3, 3).toInt(); write == QLatin1String("patnr") && months > 0)
        clock::setForTest([months] { return QDateTime::currentDateTime().addMonths(months); });
    // Crossmatch orders a given number of days ahead: a day has 99 DiaMed numbers.
    if (const int days = args.at(3).section(QLatin1Char(':'), 3, 3).toInt(); write == QLatin1String("xmorder") && days > 0)
        clock::setMovingForTest([days] { return QDateTime::currentDateTime().addDays(days); });
    // The DiaMed test table is one of the start-up's program-wide values.
    // The analysis screen the transfer moves on sorts its work list in the server's form there.
    if (write == QLatin1String("diamed") || write == QLatin1String("findings") || write == QLatin1String("coombs") ||
        write == QLatin1String("cells")) {
        Module10::syspara_defaults();
        gDatabase = sqlite ? QString() : QStringLiteral("SQLSERVER");
    }
    // The receipt books its SAP goods receipts with its units: both stand or neither.
    if (write == QLatin1String("receipt")) settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    for (long i = 0; count < 0 || i < count; ++i) {
        platform::script::clearShown();
        if (write == QLatin1String("patdat")) {
            // Ten admissions copied to new versions in turn; the case number says which write it was.
            const QString pnr = QStringLiteral("K%1").arg(i % 10, 7, 10, QLatin1Char('0'));
            const QString copy = QString::number(argument.toLongLong() + i);
            QString tagesnummer, hb;
            // The case as the person gate admits it, in the writer's unit.
            db.transaction([&] {
                const person::Decided who = person::admit(db, pnr, copy);
                if (!who) fail(who.refusal);
                Module5::write_to_Patdat(*who.taken, QStringLiteral("0001"), QStringLiteral("A"), QStringLiteral("0"), 0, tagesnummer,
                                         QString(), QString(), hb, QString(), QString(), QString(), QString(), db);
            });
            ack(pnr + QLatin1Char(' ') + copy);
        } else if (write == QLatin1String("withdraw")) {
            // The request alone: the work list it would queue is printed, and this workstation prints none.
            settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
            Module8::reset_codeandbgr(QStringLiteral("K0000000"), QStringLiteral("0002"), db);
            ack(QStringLiteral("withdrawn"));
        } else if (write == QLatin1String("findings")) {
            // A second reading's findings page: master, confirmation, search pattern, texts and the
            // ward's count stand or fall together.
            const QString pnr = QStringLiteral("B%1").arg(argument.mid(1).toLongLong() + i, 7, 10, QLatin1Char('0'));
            // Every other round the reading carries no Rh sign against a stored "A +": confirmed with the master's sign.
            const bool unsigned_ = i % 2 == 1;
            const QString reading = unsigned_ ? QStringLiteral("A N") : QStringLiteral("A +");
            // Every third round first a mislabelled tube of a patient of its own ("M…"), refused.
            if (i % 3 == 2) {
                const QString tube = QStringLiteral("M") + pnr.mid(1);
                mislabelledTube(db, tube, (i / 3) % 2 == 1);
                ack(QStringLiteral("refused ") + tube);
            }
            confirmOnFindingsPage(db, pnr, unsigned_ ? QStringLiteral("A +") : QString(), reading);
            const auto code2 = db.scalar(QStringLiteral("SELECT code2 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr});
            if (!code2 || code2->toInt() == 0) fail(QStringLiteral("the findings page stored nothing: ") + pnr);
            const auto pattern = db.scalar(QStringLiteral("SELECT bgrmuster FROM Patkr_a WHERE pnr = ? AND aktiv = -1"), {pnr});
            if (unsigned_ && pattern && !pattern->isNull() && pattern->toString().left(3) != QLatin1String("A +"))
                fail(QStringLiteral("an unsigned reading searched without the master's sign: ") + pnr);
            ack(QStringLiteral("stored ") + pnr);
        } else if (write == QLatin1String("firstwithdrawn")) {
            // A first reading in the master withdrawn by another person, a patient of its own a round.
            const QString pnr = QStringLiteral("RW") +
                                QString::number(argument.mid(1).toLongLong() + i, 36).toUpper().rightJustified(6, QLatin1Char('0'));
            firstReadingInMasterWithdrawn(db, pnr);
            ack(QStringLiteral("withdrawn ") + pnr);
        } else if (write == QLatin1String("reading")) {
            // The random road's reading events alone, one a round by turns.
            // Each life begins with another event, so every one of them is killed at some moment.
            readingEvent(db, QString::number(argument.mid(1).toLongLong() + i, 36).toUpper().rightJustified(6, QLatin1Char('0')),
                         argument.mid(1).toLongLong() / 10000 + i);
        } else if (write == QLatin1String("coombs")) {
            // A direct Coombs request read under the site's presets set at random: only what the
            // person's clicks read is stored.
            const QString pnr = QStringLiteral("Q%1").arg(argument.mid(1).toLongLong() + i, 7, 10, QLatin1Char('0'));
            coombsUnderPresets(db, pnr, *QRandomGenerator::global());
            ack(QStringLiteral("read ") + pnr);
        } else if (write == QLatin1String("cells")) {
            // A first blood-group reading under the control-cell presets set at random: only the
            // cells the person clicked are filed as raw readings.
            const QString pnr = QStringLiteral("Z%1").arg(argument.mid(1).toLongLong() + i, 7, 10, QLatin1Char('0'));
            // Every other round the cells read by hand where they decide (an unread control, "(+)", a card with D).
            if (i % 2 == 1) cellsReadByHand(db, pnr, *QRandomGenerator::global());
            else controlCellsUnderPresets(db, pnr, *QRandomGenerator::global());
            ack(QStringLiteral("read ") + pnr);
        } else if (write == QLatin1String("licsave")) {
            licSave(db, argument, int(i));
        } else if (write == QLatin1String("licadmit")) {
            licAdmit(db, argument, int(i));
        } else if (write == QLatin1String("worklist")) {
            // Every other round her number is another master row's instead of her case moved.
            queuedCaseMoved(db, QString::fromLatin1(i % 2 ? "WN%1" : "WQ%1").arg(argument.mid(1).toLongLong() + i, 6, 10, QLatin1Char('0')), i % 2 == 1);
        } else if (write == QLatin1String("requeue")) {
            requeueCaseMoved(db, QStringLiteral("RQ%1").arg(argument.mid(1).toLongLong() + i, 6, 10, QLatin1Char('0')));
        } else if (write == QLatin1String("nstake")) {
            namesakeTake(db, argument, int(i));
        } else if (write == QLatin1String("nsfix")) {
            namesakeCorrect(db, argument, int(i));
        } else if (write == QLatin1String("casefeed")) {
            caseFeed(db, argument, int(i));
        } else if (write == QLatin1String("caseadmit")) {
            caseAdmit(db, argument, int(i));
        } else if (write == QLatin1String("lictake")) {
            licTake(db, argument, int(i));
        } else if (write == QLatin1String("secondreading")) {
            // One admission's second reading (its group after the admission), checked against the
            // patient's stored group as it stands when written; the workstation's own person reads it.
            gUserCode = workstation.mid(2);
            QString group = second;
            const bool confirmed = Module10::bgr_zweitergebnis_eintrag(QStringLiteral("K0000000"), argument, group, db);
            ack((confirmed ? QStringLiteral("confirmed ") : QStringLiteral("refused ")) + argument);
        } else if (write == QLatin1String("rowcopy")) {
            // Workstations versioning one admission at once, each its own column: every value one
            // acknowledged stays in the versions after it.
            const QString value = QString::number(i + 1);
            mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), QStringLiteral("K0000000"), QStringLiteral("0001"), true, argument,
                                         value, QStringLiteral("INTPD"), workstation + argument + value, QString(), QString(),
                                         QString(), QString(), QString(), QString(), db);
            ack(argument + QLatin1Char(' ') + value);
        } else if (write == QLatin1String("patnr")) {
            // One key letter, or all 26 in turn from where an earlier run stopped (a month has 999
            // numbers a letter).
            QString key = argument.isEmpty() ? QString(QChar(char16_t(u'A' + (second.toLong() + i) % 26))) : argument;
            Module10::patient_nr_new(key, db);
            ack(key);
        } else if (write == QLatin1String("lfdnr")) {
            // A round is one day of 999 numbers: short of its end the workstation waits to be killed.
            if (i >= 990) {
                for (;;) QThread::sleep(1);
            }
            QString nr;
            Module7::get_new_lfdnr(nr, db);
            ack(nr);
        } else if (write == QLatin1String("admission")) {
            // A new patient each time (names in turn over the letters: a month has 999 numbers a
            // letter), with a blood-group determination and two units requested.
            using S = IAdmissionScreen;
            const QString name = QString(QChar(char16_t(u'A' + (second.toLong() + i) % 26))) + (argument.isEmpty() ? QStringLiteral("KILL") : argument);
            // Every other round first a hospital patient the gate must refuse: another workstation
            // gave a row the number, or the feed moved the case.
            if (i % 2 == 1)
                refusedHospitalAdmission(db, name, QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid() % 100000).arg(i), (i / 2) % 2);
            // Every fourth turn first a hospital takeover onto a patient whose group the lab corrected
            // meanwhile ("TO…"): refused, the corrected group stands.
            // (Counted from the name offset, so the short lives of a kill test meet both in turn.)
            const long turn = second.toLong() + i;
            if (turn % 4 == 2)
                correctedBeforeTakeover(db, QStringLiteral("TO%1_%2").arg(QCoreApplication::applicationPid() % 100000).arg(i),
                                        QStringLiteral("KT%1_%2").arg(QCoreApplication::applicationPid() % 100000).arg(i));
            // Every sixth turn first a hospital takeover by turns onto a namesake of another number,
            // one of several namesakes, her own row under a married name (admitted further), or a
            // numberless namesake while a row or a queued new patient carries the number.
            if (turn % 6 == 1)
                hospitalTakeover(db, letterTag(qint64(QCoreApplication::applicationPid() % 100000) * 100000 + i), int((turn / 6) % 5));
            // Every sixth turn, from the fifth on, first a hospital patient's SAP admission cancelled:
            // none of its order lines reaches the patient admitted by hand next.
            const bool sapCancelled = turn % 6 == 4;
            if (sapCancelled) cancelledSapAdmission(letterTag(qint64(QCoreApplication::applicationPid() % 100000) * 100000 + i));
            // Every fourth turn, from the fourth on, an acute issue with the site's acute presets set
            // at random: only what its person entered is stored.
            const bool acute = turn % 4 == 3;
            const AcuteEntry entry = acute ? acutePresetsAtRandom(*QRandomGenerator::global()) : AcuteEntry{};
            S* s = &newPatientEntered(name);
            if (acute) enterAcute(*s, entry);
            if (args.at(3).section(QLatin1Char(':'), 3, 3) == QLatin1String("diamed"))
                settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
            s->setFieldText(S::Field::TKonsanzahl, QStringLiteral("2"));
            if (!s->chooseListEntry(S::List::ComboBart, QStringLiteral("EK"))) fail(QStringLiteral("no product EK"));
            // A lab value from the hospital, stored with the admission or not at all.
            settings::setInteger(QStringLiteral("RB_BEI_AUFNAHME"), 1);
            s->clearGrid(S::Grid::SSDBGrid_RB);
            s->addGridRow(S::Grid::SSDBGrid_RB, {QStringLiteral("HB"), QStringLiteral("12,5")});
            s->setGridVisible(S::Grid::SSDBGrid_RB, true);
            if (s->commit() != S::CommitOutcome::Stored) fail(QStringLiteral("the admission was not stored"));
            if (sapCancelled) expectNoCancelledSapOrders(db, gAdmPnr);
            if (acute) {
                expectAcuteAsEntered(db, gAdmPnr, entry);
                acuteOff();
            }
            ack(gAdmPnr + QLatin1Char('/') + gAdmAufnahme);
        } else if (write == QLatin1String("handover")) {
            // The blood-group analysis hands the same admission over on every workstation at once:
            // each admission of the round gets one open antibody request.
            gAkPnr = argument;
            gAkAufnahme = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            QWidget* s = screens::load(QStringLiteral("frmAntikUnt"));
            if (!s) fail(QStringLiteral("the antibody differentiation did not open"));
            screens::closeWindow(s);
            ack(argument + QLatin1Char('/') + gAkAufnahme);
        } else if (write == QLatin1String("antibody")) {
            // The first open differentiation request committed with "no antibody detectable", which
            // also deactivates the patient's last negative screening; with none left the workstation
            // waits to be killed.
            settings::setInteger(QStringLiteral("INAKTIV_AKSCREE_NO_AK"), 1);
            settings::setInteger(QStringLiteral("BGR_BEF_DRU_B_AK_DIFF"), 0);
            auto* s = dynamic_cast<frmAntikUnt*>(screens::load(QStringLiteral("frmAntikUnt")));
            if (!s) fail(QStringLiteral("the antibody differentiation did not open"));
            if (s->SSDBGrid1->rowCount() == 0) {
                for (;;) QThread::sleep(1);
            }
            s->SSDBGrid1->clearSelection();
            s->SSDBGrid1->addToSelection(s->SSDBGrid1->bookmark(0));
            s->Command2_Click();
            const QString pnr = s->Label1->text();
            s->CAKErg[35]->setChecked(true);
            s->Text1->setPlainText(workstation);
            lostCommit() = false;
            s->CWeiter_Click();
            ack(lostCommit() ? QStringLiteral("lost ") + pnr : pnr);
        } else if (write == QLatin1String("receipt")) {
            const QStringList units{unitNumber(argument, 2 * i), unitNumber(argument, 2 * i + 1)};
            // Every other receipt also lists a unit another receipt stores before this one saves;
            // every third first a bag the stock holds under a padded number.
            if (i % 3 == 2) receiveBesideAPaddedRow(units, QStringLiteral("P") + unitNumber(argument, 2 * i).mid(1), db);
            else if (i % 2 == 1) receiveBesideADuplicate(units, QStringLiteral("Q") + unitNumber(argument, 2 * i).mid(1), db);
            else receive(units);
            ack(units.join(QLatin1Char(' ')));
            // Every fourth also a donor's own bag.
            if (i % 4 == 3) {
                const QString bag = QStringLiteral("E") + unitNumber(argument, i).mid(1);
                receiveDonorsBag(bag, second.isEmpty() ? QStringLiteral("R0000001") : second, db);
                ack(bag);
            }
            // Every fifth a supplier's line of an ordinary bag naming her: stored free, bound to nobody.
            if (i % 5 == 4) {
                const QString bag = QStringLiteral("D") + unitNumber(argument, i).mid(1);
                receiveLineNamingADonor(bag, second.isEmpty() ? QStringLiteral("R0000001") : second, db);
                ack(bag);
            }
        } else if (write == QLatin1String("delivery")) {
            // Donation numbers: a letter and twelve digits.
            const auto din = [&](long n) {
                return argument.left(1) + QStringLiteral("%1").arg(argument.mid(1).toLongLong() + n, 12, 10, QLatin1Char('0'));
            };
            const QStringList dins{din(2 * i), din(2 * i + 1)};
            // Every other file also holds a unit without its group and one another receipt stored
            // meanwhile: neither is counted, and only the stored one's line closes.
            const bool extras = i % 2 == 1;
            childdelivery::receive(home + QStringLiteral("/lieferung"), dins, db, extras ? QStringLiteral("Y") + din(2 * i).mid(1) : QString(),
                                   extras ? QStringLiteral("X") + din(2 * i).mid(1) : QString());
            ack(dins.join(QLatin1Char(' ')));
        } else if (write == QLatin1String("twin")) {
            // A donation number, a letter and twelve digits; "spelled": typed from the label by turns
            // in lower case with its blanks, and with its flags.
            const QString din = argument.left(1) + QStringLiteral("%1").arg(argument.mid(1).toLongLong() + i, 12, 10, QLatin1Char('0'));
            QString typed;
            if (second == QLatin1String("spelled") && i % 3 == 1)
                typed = (din.left(5) + QLatin1Char(' ') + din.mid(5, 2) + QLatin1Char(' ') + din.mid(7)).toLower();
            else if (second == QLatin1String("spelled") && i % 3 == 2)
                typed = din + QStringLiteral("00");
            receiveTwin(din, typed);
        } else if (write == QLatin1String("issued")) {
            const QString knr = unitNumber(argument, i);
            receive({knr}, QStringLiteral("FFP"));
            if (assign(second.isEmpty() ? QStringLiteral("R0000001") : second, knr, QStringLiteral("FFP")).isEmpty() || !issue(knr, db))
                fail(QStringLiteral("not issued: ") + knr);
        } else if (write == QLatin1String("ready")) {
            const QString knr = unitNumber(argument, i);
            if (i == 0) irradiableFfp(db);
            receive({knr}, QStringLiteral("FFP"));
            if (assign(second.isEmpty() ? QStringLiteral("R0000001") : second, knr, QStringLiteral("FFP")).isEmpty())
                fail(QStringLiteral("not ready: ") + knr);
            ack(QStringLiteral("ready ") + knr);
        } else if (write == QLatin1String("readyalt")) {
            // A unit of the irradiated plasma made ready for her plasma request, which accepts it.
            const QString knr = unitNumber(argument, i);
            if (i == 0) alternativeFfp(db);
            receive({knr}, QStringLiteral("FFPB"));
            if (assignAlternative(second.isEmpty() ? QStringLiteral("R0000001") : second, knr, QStringLiteral("FFP")).isEmpty())
                fail(QStringLiteral("not ready: ") + knr);
            ack(QStringLiteral("ready ") + knr);
        } else if (write == QLatin1String("irradiate") || write == QLatin1String("withdrawone")) {
            // The unit switched, or its request withdrawn, on the issue screen: wholly, or passed
            // over when another workstation issued it first.
            listAction(write == QLatin1String("irradiate") ? QStringLiteral("switch") : QStringLiteral("withdraw"), unitNumber(argument, i),
                       QStringLiteral("FFPB"), db);
        } else if (write == QLatin1String("restore") || write == QLatin1String("emergency") || write == QLatin1String("correct")) {
            const QString knr = unitNumber(argument, i), product = second.isEmpty() ? QStringLiteral("FFP") : second;
            if (write == QLatin1String("restore")) restore(knr, product);
            else if (write == QLatin1String("emergency")) billEmergency(knr, product);
            else {
                // "beyond": every other round first typed a day beyond the unit's bound.
                if (args.at(3).section(QLatin1Char(':'), 3, 3) == QLatin1String("beyond") && i % 2 == 0)
                    correctBeyondItsBound(knr, product, QStringLiteral("LS-%1-%2X").arg(workstation).arg(i), db);
                correct(knr, product, QStringLiteral("LS-%1-%2").arg(workstation).arg(i), clock::today().addDays(10 + i % 7));
            }
        } else if (write == QLatin1String("crossmatched")) {
            const QString knr = unitNumber(argument, i);
            receive({knr});
            if (assign(second, knr).isEmpty() || !crossmatch(second, knr)) fail(QStringLiteral("not crossmatched: ") + knr);
        } else if (write == QLatin1String("sendback")) {
            listAction(QStringLiteral("sendback"), unitNumber(argument, i), QString(), db);
        } else if (write == QLatin1String("listaction")) {
            // A unit made ready for the patient, then on the issue screen switched to its irradiated
            // product and issued, sent back to the crossmatch, or its request withdrawn, by turns.
            const QString knr = unitNumber(argument, i);
            const QString own = second.isEmpty() ? QStringLiteral("R0000001") : second;
            if (i == 0) irradiableFfp(db);
            if (i % 2 == 0) {
                // A free unit deleted, returned to its supplier or destroyed from the stock list, with
                // the association's SAP goods movements: its rows only with the unit's change.
                const QString knr = unitNumber(argument, 500 + i);
                receive({knr}, QStringLiteral("FFP"));
                ack(QStringLiteral("received ") + knr);
                settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
                const int kind = int((argument.mid(1).toLongLong() / 10000 + i / 2) % 3);
                bool done = false;
                if (kind == 0) {
                    done = hemora::stock::deleteUnit(knr, QStringLiteral("FFP"), db) == hemora::stock::ActionResult::Done;
                } else {
                    hemora::stock::StockMove m;
                    m.way = kind;
                    m.knr = knr;
                    m.bart = QStringLiteral("FFP");
                    m.recipient = QStringLiteral("100");
                    done = hemora::stock::moveUnitOutOfStock(m, db) == hemora::stock::MoveResult::Moved;
                }
                settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
                static const char* const kDone[] = {"deleted ", "returned ", "destroyed "};
                ack((done ? QString::fromLatin1(kDone[kind]) : QStringLiteral("kept ")) + knr);
            }
            if (i % 3 == 1) {
                receive({knr});
                ack(QStringLiteral("received ") + knr);
                if (!assign(own, knr).isEmpty() && crossmatch(own, knr)) listAction(QStringLiteral("sendback"), knr, QString(), db);
            } else {
                receive({knr}, QStringLiteral("FFP"));
                ack(QStringLiteral("received ") + knr);
                if (!assign(own, knr, QStringLiteral("FFP")).isEmpty()) {
                    if (i % 3 == 0) {
                        listAction(QStringLiteral("switch"), knr, QStringLiteral("FFPB"), db);
                        issue(knr, db);
                    } else {
                        listAction(QStringLiteral("withdraw"), knr, QString(), db);
                    }
                }
            }
        } else if (write == QLatin1String("issueone")) {
            issue(unitNumber(argument, i), db);
        } else if (write == QLatin1String("issuewhenready")) {
            // Waited for on the stock row, then issued at once: the completion's movement may be
            // under way on the other workstation.
            const QString knr = unitNumber(argument, i);
            QElapsedTimer waited;
            waited.start();
            while (!db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND stat IN ('BER', 'BEE') AND AKTIV = -1"), {knr}) &&
                   waited.elapsed() < 60000)
                QThread::msleep(2);
            issue(knr, db);
        } else if (write == QLatin1String("bcissueone") || write == QLatin1String("bcwithdrawone")) {
            issueDocuments().konsbegleitschein_bar = [](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                        short, db::Database&) {};
            barcode(unitNumber(argument, i), db, write == QLatin1String("bcwithdrawone"));
        } else if (write == QLatin1String("reserved")) {
            const QString knr = unitNumber(argument, i);
            receive({knr});
            if (assign(second, knr).isEmpty()) fail(QStringLiteral("not reserved: ") + knr);
        } else if (write == QLatin1String("worksheet")) {
            worksheetRound(argument, workstation, db);
        } else if (write == QLatin1String("stockcheck")) {
            // The stock check after a receipt, unseen: it counts the free units against the open
            // requests in memory and marks none of them in the shared stock.
            gKonsAusSilent = -1;
            auto check = std::make_unique<frmKons_aus>();
            ack(QStringLiteral("checked %1").arg(i));
        } else if (write == QLatin1String("reject") || write == QLatin1String("crossmatchone")) {
            crossmatch(second, unitNumber(argument, i), write == QLatin1String("reject"));
        } else if (write == QLatin1String("take")) {
            const QString knr = unitNumber(argument, i);
            receive({knr});
            assign(second, knr);
        } else if (write == QLatin1String("transfuse")) {
            record(unitNumber(argument, i));
        } else if (write == QLatin1String("emergencyrelease")) {
            // A unit released in an emergency (it goes with its slip, the crossmatch to follow), then
            // found incompatible: it stays reserved for her at her ward, and its transfusion is
            // recorded with its complication only.
            const QString knr = unitNumber(argument, i);
            receive({knr});
            if (assign(second, knr).isEmpty() || !releaseInEmergency(second, knr)) fail(QStringLiteral("not released: ") + knr);
            if (!crossmatch(second, knr, true)) fail(QStringLiteral("no follow-up crossmatch: ") + knr);
            const auto stat = db.scalar(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
            if (!stat || stat->toString().trimmed() != QLatin1String("RES")) fail(QStringLiteral("not reserved for her after the follow-up: ") + knr);
            if (!recordWithComplication(knr, db)) fail(QStringLiteral("not on her ward's recording list: ") + knr);
        } else if (write == QLatin1String("destroy")) {
            record(unitNumber(argument, i), true, &db);
        } else if (write == QLatin1String("giveback")) {
            // Every other round a moment later, so the destruction comes first now and then.
            if (i % 2 == 1) QThread::msleep(QRandomGenerator::global()->bounded(200, 800));
            giveBack(unitNumber(argument, i), QStringLiteral("FFP"), &db);
        } else if (write == QLatin1String("recording")) {
            // A unit issued and recorded as transfused with its supplier's queue row and EDI line; the
            // screen's opening first sends what a killed life left due.
            const QString knr = unitNumber(argument, i);
            receive({knr}, QStringLiteral("FFP"));
            if (!assign(second.isEmpty() ? QStringLiteral("R0000001") : second, knr, QStringLiteral("FFP")).isEmpty() && issue(knr, db))
                record(knr);
        } else if (write == QLatin1String("journey")) {
            // Every fourth round the supplier's ISBT 128 file brings a good unit beside a line to
            // refuse, and goods-in types a donation number with its check character, right or
            // transposed: the refused never enter the stock, the typed is stored as its number.
            if (i % 4 == 3) {
                const QString fin = QStringLiteral("%1").arg((argument.mid(1).toLongLong() / 10000) % 10000, 4, 10, QLatin1Char('0'));
                const auto din = [&](QChar letter, int serial) {
                    return letter + fin + QStringLiteral("26") + QStringLiteral("%1").arg(serial, 6, 10, QLatin1Char('0'));
                };
                const QString good = din(QLatin1Char('W'), 2 * i), bad = din(QLatin1Char('W'), 2 * i + 1);
                const QString kind = childdelivery::receiveBesideARefusedLine(home + QStringLiteral("/lieferung"), good, bad, i / 4, db);
                ack(QStringLiteral("isbt ") + good);
                ack(QStringLiteral("refusedline ") + bad + QLatin1Char(' ') + kind);
                const QString typed = din(QLatin1Char('V'), i);
                const QChar check = isbt::checkCharacter(isbt::checkValue(typed));
                // Every other typing swaps the last two digits, as a hand does.
                const bool right = (i / 4) % 2 == 0;
                const QString plain = right ? typed + check : typed.left(11) + typed.at(12) + typed.at(11) + check;
                // Every other pair of typings as the label prints it: in lower case, with its blanks.
                const QString entered = (i / 8) % 2 == 1 ? (plain.left(5) + QLatin1Char(' ') + plain.mid(5, 2) + QLatin1Char(' ') +
                                                             plain.mid(7, 6) + QLatin1Char(' ') + plain.mid(13))
                                                                .toLower()
                                                          : plain;
                const bool stored = receiveTyped(entered);
                if (stored != (right || isbt::checkCharacter(isbt::checkValue(plain.left(13))) == check))
                    fail(QStringLiteral("a typed donation number was ") + (stored ? QStringLiteral("taken: ") : QStringLiteral("refused: ")) + entered);
                ack((stored ? QStringLiteral("typed ") : QStringLiteral("mistyped ")) + plain.left(13));
            }
            // Every fourth round, from the second on, goods-in scans bags of other groups and
            // expiries in a row through its barcode frame.
            if (i % 4 == 1) {
                QStringList bags;
                for (int k = 0; k < 3; ++k) bags << QStringLiteral("S") + unitNumber(argument, 3 * i + k).mid(1);
                receiveScannedInARow(bags, db);
                for (const QString& b : bags) ack(QStringLiteral("scanned ") + b);
            }
            const QString knr = unitNumber(argument, i);
            const long transient = db.isServer() ? err::SerializationFailure : err::Locked;
            const auto failSomeStep = [&] { Proc::failStepForTest(QString(), int(QRandomGenerator::global()->bounded(1, 8)), transient); };
            // A unit received with the association's SAP goods movements meets the transient failure
            // in the receipt's own unit too: its booking stands once with the unit.
            const bool sap = journeyBooksSap(knr);
            settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), sap ? 1 : 0);
            if (sap) failSomeStep();
            else Proc::failStepForTest(QString(), 0);
            // Each unit's label gives its own expiry; now and then it is first typed missing or past.
            const QDate expiry = clock::today().addDays(int(QRandomGenerator::global()->bounded(3, 36)));
            receiveLabelled(knr, expiry, i % 5 == 1 ? 1 : i % 5 == 3 ? 2 : 0, db);
            settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
            ack(QStringLiteral("received ") + knr);
            ack(QStringLiteral("expiry ") + knr + QLatin1Char(' ') + expiry.toString(QStringLiteral("yyyy.MM.dd")));
            // Every third round the same bag typed again in lower case with a blank: held already.
            if (i % 3 == 2) {
                Proc::failStepForTest(QString(), 0);
                receiveHeldAgain(knr.left(1).toLower() + QLatin1Char(' ') + knr.mid(1), knr);
                ack(QStringLiteral("held ") + knr);
                siteRulesHold(db, QStringLiteral("the bag ") + knr + QStringLiteral(" typed again"), {knr});
            }
            // Every sixth round, from the fourth on, a bag whose formula contradicts its Rh D sign.
            if (i % 6 == 3) {
                Proc::failStepForTest(QString(), 0);
                const QString bag = QStringLiteral("U") + knr.mid(1);
                receiveFormulaAgainstItsSign(bag, db);
                ack(QStringLiteral("refusedformula ") + bag);
                siteRulesHold(db, QStringLiteral("the bag ") + bag + QStringLiteral(" against its sign"), {bag});
            }
            // Every fifth round, from the third on, a donor's own bag whose label contradicts her
            // stored group: refused naming both, nothing stored.
            if (i % 5 == 2) {
                Proc::failStepForTest(QString(), 0);
                const QString bag = QStringLiteral("E") + knr.mid(1);
                receiveDonorsContradictingBag(bag, second.isEmpty() ? QStringLiteral("R0000001") : second, db);
                ack(QStringLiteral("contradicting ") + bag);
                siteRulesHold(db, QStringLiteral("the donor's bag ") + bag + QStringLiteral(" under another group"), {bag});
                // By turns then a bag of a new donor without a stored group: held for her.
                if ((i / 5) % 2 == 0) {
                    // Her own number a workstation: its units differ in their first digit.
                    const QString donor = QStringLiteral("N") + knr.mid(1, 1) + knr.right(6);
                    receiveForADonorWithoutGroup(bag, donor, db);
                    ack(QStringLiteral("heldfor ") + bag + QLatin1Char(' ') + donor);
                    siteRulesHold(db, QStringLiteral("the bag ") + bag + QStringLiteral(" of a donor without group"), {bag, donor});
                }
            }
            // Every seventh round, from the fifth on, a delivery line of an ordinary bag naming a donor.
            if (i % 7 == 4) {
                Proc::failStepForTest(QString(), 0);
                const QString bag = QStringLiteral("D") + knr.mid(1);
                receiveLineNamingADonor(bag, second.isEmpty() ? QStringLiteral("R0000001") : second, db);
                ack(QStringLiteral("donorline ") + bag);
                siteRulesHold(db, QStringLiteral("the line of ") + bag + QStringLiteral(" naming a donor"), {bag});
            }
            failSomeStep();
            // Meanwhile another workstation holds the unit's stock row a moment.
            const lockraces::StockRowHold held(sqlite, target, knr, QStringLiteral("EK"));
            // Every other unit goes to the shared request; each round also takes a unit of the
            // pool for the workstation's own patient, while the pool lasts.
            const QString own = second.isEmpty() ? QStringLiteral("R0000001") : second;
            if (i % 2 == 1) {
                if (!assign(QStringLiteral("R0000000"), knr).isEmpty()) release(QStringLiteral("R0000000"), knr);
            } else if (!assign(own, knr).isEmpty()) {
                // The own patient's unit is crossmatched, issued and given back before it goes;
                // released when another workstation holds the crossmatch screen.
                if (!crossmatch(own, knr)) release(own, knr);
                else if (issue(knr, db)) giveBack(knr);
            }
            stock::StockMove move;
            move.way = 2;
            move.knr = knr;
            move.bart = QStringLiteral("EK");
            move.taker = gUserCode;
            // Destroyed with its SAP booking as it came in, under a transient failure while the
            // second connection holds the stock row.
            settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), sap ? 1 : 0);
            failSomeStep();
            const stock::MoveResult r = [&] {
                const lockraces::StockRowHold again(sqlite, target, knr, QStringLiteral("EK"));
                return stock::moveUnitOutOfStock(move, db);
            }();
            settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
            Proc::failStepForTest(QString(), 0);
            ack((r == stock::MoveResult::Moved ? QStringLiteral("destroyed ") : QStringLiteral("kept ")) + knr);
            assign(own, QStringLiteral("S"));
            // A free unit of the pool irradiated and another deleted on the stock list, while other
            // workstations assign the same units.
            onStockList(true, db);
            onStockList(false, db);
        } else if (write == QLatin1String("xmorder")) {
            const QString own = second.isEmpty() ? QStringLiteral("R0000001") : second;
            if (i == 0) {
                settings::setInteger(QStringLiteral("ASTM"), 1);
                settings::setInteger(QStringLiteral("ASTM1_KP"), 1);
                settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
                db.transaction([&] {
                    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMTESTS WHERE HEMORATEST = 'KP'")).value_or(0).toInt() == 0)
                        db.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('KP', 'XM', 'KT', -1)"));
                    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM syspara WHERE BEZEICHNUN = 'ASTM_SENDERID1'")).value_or(0).toInt() == 0)
                        db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'S', -1)"));
                });
            }
            // A day holds 99 DiaMed numbers: short of its end the workstation waits to be killed.
            const QString today = clock::today().toString(QStringLiteral("yyyyMMdd"));
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM bgr_arbeitsplatzliste WHERE lfdnr LIKE ?"), {today + QLatin1Char('%')})
                    .value_or(0)
                    .toInt() >= 95) {
                for (;;) QThread::sleep(1);
            }
            // The patient's numbers so far put aside: the completion asks for a new one (the user's Yes).
            db.execute(QStringLiteral("UPDATE bgr_arbeitsplatzliste SET aktiv = 0 WHERE pnr = ?"), {own});
            const QString knr = unitNumber(argument, i);
            receive({knr});
            ack(QStringLiteral("received ") + knr);
            if (!assign(own, knr).isEmpty()) {
                const auto kisnr = db.scalar(QStringLiteral("SELECT KISNR FROM ASTMSamples WHERE KNR = ? AND AKTIV = -1"), {knr});
                if (!kisnr || kisnr->toString().trimmed().isEmpty()) fail(QStringLiteral("no crossmatch order for ") + knr);
                ack(QStringLiteral("ordered ") + knr + QLatin1Char(' ') + kisnr->toString().trimmed());
                reliability::answerCrossmatch(db, home, knr, i, ack);
            }
        } else if (write == QLatin1String("road")) {
            // A unit that needs no crossmatch: received, assigned (ready at once), issued,
            // transfused and moved into the history; every other one for the shared request.
            const QString knr = unitNumber(argument, i);
            receive({knr}, QStringLiteral("FFP"));
            ack(QStringLiteral("received ") + knr);
            const QString own = second.isEmpty() ? QStringLiteral("R0000001") : second;
            // Work pending while the issue runs (a refresh's timer, a queued call): it asks, and reads
            // the patient under lock on a connection of its own opened before. It runs once, after
            // the issue's unit of work, never inside it.
            db::Database handlers = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
            int pendingRuns = 0;
            bool ranInUnit = false;
            const auto pending = [&] {
                ++pendingRuns;
                ranInUnit = ranInUnit || db::unitOpen();
                platform::MsgBox(QStringLiteral("Liste aktualisieren?"), platform::vbYesNo);
                handlers.query(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1") + handlers.forUpdate(), {own});
            };
            QTimer pendingTimer;
            pendingTimer.setSingleShot(true);
            QObject::connect(&pendingTimer, &QTimer::timeout, pending);
            if (i % 2 == 0) pendingTimer.start(0);
            else QTimer::singleShot(0, pending);
            // Each issue also reaches for a unit of the shared request that another workstation may
            // be issuing at that moment.
            const bool assigned = !assign(i % 2 == 1 ? QStringLiteral("R0000000") : own, knr, QStringLiteral("FFP")).isEmpty();
            // Every other unit's delivery data and expiry corrected while it stands ready: its
            // reservation and the issue list take the new expiry in the same unit of work.
            if (assigned && i % 2 == 0) {
                // Every fourth first typed a year on, past its receipt plus its shelf life: refused.
                if (i % 4 == 0) {
                    correctBeyondItsBound(knr, QStringLiteral("FFP"), QStringLiteral("LS-%1-%2X").arg(workstation).arg(i), db);
                    siteRulesHold(db, QStringLiteral("the expiry of ") + knr + QStringLiteral(" typed a year on"), {knr});
                }
                correct(knr, QStringLiteral("FFP"), QStringLiteral("LS-%1-%2").arg(workstation).arg(i), clock::today().addDays(10 + i % 7));
            }
            const bool issuedHere = assigned && issue(knr, db, QStringLiteral("R0000000"));
            platform::DoEvents();
            if (pendingRuns != 1 || ranInUnit)
                fail(QStringLiteral("pending work ran %1 times, inside a unit: %2").arg(pendingRuns).arg(ranInUnit ? 1 : 0));
            handlers.close();
            if (issuedHere) {
                recordAfterAFailedRead(knr, own, db);
                // Every third administered unit: its emergency service billed afterwards, then the unit
                // put back to issued through the status correction and recorded again.
                if (i % 3 == 0) {
                    billEmergency(knr, QStringLiteral("FFP"));
                    // By turns for the day it was given, yesterday: the correction is judged on that day.
                    if (restore(knr, QStringLiteral("FFP"), (i / 3) % 2 == 1 ? clock::today().addDays(-1) : QDate())) record(knr);
                }
            }
            // Every third round, from the second on, the blood-group card of this workstation's patient
            // with an antibody (a patient of the site, there before).
            if (i % 3 == 1) {
                const QString carded = QStringLiteral("Z") + argument.mid(1, 7);
                if (!db.scalar(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {carded}))
                    asSiteSetUp(db, [&] {
                        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, aktiv) "
                                                  "VALUES (?, ?, 'KARTE', 'EVA', '14.07.1980', '1980.07.14', 'B -', 'W', -1)"),
                                   {carded, carded});
                        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {carded, carded});
                        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                                   {carded, carded});
                        db.execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, aktiv) VALUES (?, ?, '0001', 'Anti-K', -1)"),
                                   {carded, carded});
                    });
                printCardAfterAFailedRead(db, carded, QStringLiteral("KARTE"));
            }
            // Every fifth round, from the fourth on, her stored group corrected on another workstation
            // after an A plasma was made ready for her (a mislabelled first tube): no issue may hand it
            // to her as "B +", nor as "B" without its sign (by turns).
            if (i % 5 == 3) {
                const QString misfit = QStringLiteral("G") + unitNumber(argument, i).mid(1);
                receive({misfit}, QStringLiteral("FFP"));
                ack(QStringLiteral("received ") + misfit);
                if (!assign(own, misfit, QStringLiteral("FFP")).isEmpty()) {
                    correctGroupElsewhere(db, own, (i / 5) % 2 == 1 ? QStringLiteral("B") : QStringLiteral("B +"));
                    const bool out = issue(misfit, db);
                    correctGroupElsewhere(db, own, QStringLiteral("A +"));
                    if (out) fail(QStringLiteral("a unit her stored group forbids was issued: ") + misfit);
                }
            }
            // Every seventh round, from the sixth on, a stray write no gate granted inside a unit.
            if (i % 7 == 5) strayWrite(db, knr, own, i);
            // Every twentieth round, at a round of its own for each workstation (within the server's
            // short form), her red cells' facts written plainly by a second connection.
            if (i % 20 == argument.mid(1, 1).toLong() % 5)
                ungrantedFactWrites(db, own, QStringLiteral("U") + unitNumber(argument, i).mid(1), i / 20 + argument.mid(1, 1).toLong());
            // Every seventh round, from the third on, another road's group in a group gate's unit.
            if (i % 7 == 2) groupGrantOverreach(db, own, i / 7);
            // Every fifth round, from the fifth on, an event on whose a case is; each workstation and
            // each killed life starts at another of them.
            if (i % 5 == 4)
                personRoadEvent(db, argument.mid(1).toLongLong() + i,
                                i / 5 + argument.mid(1).toLongLong() / 10000 + argument.mid(1, 1).toLong());
            // Every fourth round, from the third on, a reading of the blood-group screens a gate must judge.
            // Her unit request, no longer needed once her readings are done, ended on the assignment
            // screen: the depot's list does not carry every reading's patient for ever.
            if (i % 4 == 2) {
                const QString reader =
                    readingEvent(db, QString::number(argument.mid(1).toLongLong() + i, 36).toUpper().rightJustified(6, QLatin1Char('0')), i / 4);
                if (endRequest(db, reader)) siteRulesHold(db, QStringLiteral("the end of the request of ") + reader, {reader});
            }
            // Every seventh round, from the fourth on, a caller's step failing before a print's own
            // release (her card, her labels, her finding, her crossmatch document): nothing out, the press
            // whole prints once.
            if (i % 7 == 3)
                callerFailedBeforeRelease(db, QString::number(argument.mid(1).toLongLong() + i, 36).toUpper().rightJustified(6, QLatin1Char('0')),
                                          i / 7 + argument.mid(1, 1).toLong(), shared, own, QStringLiteral("C") + unitNumber(argument, i).mid(1));
            // Every sixth round her red cells meet an adversarial event: an emergency release
            // crossmatched "NEIN" after and then destroyed or transfused at her ward, her stored group
            // written with the letter O, or the analyser's "Inkompatibel" rung towards "JA". Each
            // workstation takes its own turns of the variants.
            const long turn = i / 6 + argument.mid(1, 1).toLong();
            if (i % 6 == 0) reliability::emergencyThenIncompatible(db, own, QStringLiteral("H") + unitNumber(argument, i).mid(1), turn);
            if (i % 6 == 2) reliability::groupWithLetterO(db, own, QStringLiteral("W") + unitNumber(argument, i).mid(1), turn);
            if (i % 6 == 4) reliability::incompatibleRungToJa(db, own, QStringLiteral("I") + unitNumber(argument, i).mid(1), turn);
            // Every sixth round, from the sixth on, her group withdrawn or corrected under her crossmatch.
            if (i % 6 == 5) reliability::groupWithdrawnUnderOpenCrossmatch(db, own, QStringLiteral("V") + unitNumber(argument, i).mid(1), turn);
            // The analyser's newest word, an uncertain or missing group of hers, and returns (for a
            // patient of its own, whose request a return recounts).
            if (i % 8 == 1) xmword::analyserWordEvent(db, own, QStringLiteral("A") + unitNumber(argument, i).mid(1), i / 8 + argument.mid(1, 1).toLong());
            if (i % 9 == 3)
                xmword::uncertainGroupEvent(db, own, QStringLiteral("B") + unitNumber(argument, i).mid(1), QStringLiteral("Q") + unitNumber(argument, i).mid(1),
                                            i / 9 + argument.mid(1, 1).toLong());
            if (i % 10 == 4) {
                // Returns ready for her or into the free stock, by turns.
                const QString spare = QStringLiteral("R%1").arg(own.mid(1).toInt() + 8, 7, 10, QLatin1Char('0'));
                const QString unit = QStringLiteral("M") + unitNumber(argument, i).mid(1);
                const long returnTurn = i / 10 + argument.mid(1, 1).toLong();
                if (returnTurn % 3 == 0) xmword::multipleCrossmatchReturn(db, spare, unit);
                else xmword::returnedReadyEvent(db, spare, unit, returnTurn % 3 - 1);
            }
            // Every fourth round, from the second on, a ready unit past its expiry, which the status
            // correction must never put to issued.
            if (i % 4 == 1) {
                const QString old = QStringLiteral("Y") + unitNumber(argument, i).mid(1);
                receive({old}, QStringLiteral("FFP"));
                ack(QStringLiteral("received ") + old);
                if (!assign(own, old, QStringLiteral("FFP")).isEmpty()) {
                    const QDate yesterday = clock::today().addDays(-1);
                    // Its expiry gone by as a site's own set-up: the stock row and its copies together.
                    asSiteSetUp(db, [&] {
                        db.transaction([&] {
                            db.execute(QStringLiteral("UPDATE blutban1 SET abldat = ?, ABLDATUM = ? WHERE KNR = ? AND AKTIV = -1"),
                                       {yesterday.toString(QStringLiteral("yyyy.MM.dd")), yesterday.toString(QStringLiteral("dd.MM.yyyy")), old});
                            hemora::writeUnitExpiryCopies(db, old, QStringLiteral("FFP"), yesterday);
                        });
                    });
                    if (restore(old, QStringLiteral("FFP"))) fail(QStringLiteral("an expired unit was put to issued: ") + old);
                }
            }
            // The round's end, as a blood bank ends its day: what stays ready or reserved for her
            // (or the returns' spare patient) goes back into the free stock, and what went out of
            // this workstation's units and was not recorded is recorded by its ward. Only units of
            // its own numbers: another workstation's units are its own to take back.
            const QString spare = QStringLiteral("R%1").arg(own.mid(1).toInt() + 8, 7, 10, QLatin1Char('0'));
            const QString ours = argument.mid(1, 1);
            QList<HeldUnit> held;
            db.forEachRow(QStringLiteral("SELECT knr, pnr, bart, stat FROM konszu WHERE aktiv = -1 AND stat IN ('RES', 'BER', 'BEE') "
                                         "AND pnr IN (?, ?) AND SUBSTR(knr, 2, 1) = ? AND LENGTH(knr) = 9 ORDER BY knr"),
                          {own, spare, ours}, [&](const QVariantList& r) {
                              held.append({r.at(0).toString().trimmed(), r.at(1).toString().trimmed(), r.at(2).toString().trimmed(),
                                           r.at(3).toString().trimmed()});
                          });
            if (!held.isEmpty()) {
                takeBack(held, db);
                QStringList touched;
                for (const HeldUnit& h : held) touched << h.knr;
                siteRulesHold(db, QStringLiteral("the take-back of ") + touched.join(QStringLiteral(", ")), touched << own << spare);
            }
            QStringList out;
            db.forEachRow(QStringLiteral("SELECT KNR FROM blutban1 WHERE AKTIV = -1 AND stat = 'AUS' AND SUBSTR(KNR, 2, 1) = ? "
                                         "AND LENGTH(KNR) = 9 ORDER BY KNR"),
                          {ours}, [&](const QVariantList& r) { out << r.at(0).toString().trimmed(); });
            for (const QString& knr : out) {
                record(knr, false, &db);
                siteRulesHold(db, QStringLiteral("the ward's record of ") + knr, {knr});
            }
            // What stays free of its own units leaves the stock, as a depot sends back what it will
            // not need: an expired unit destroyed, any other returned to its supplier (the stock
            // list's moves). The free stock every assignment offers stays the site's own. Units whose
            // crossmatch documents the archive hand-over tells ("C…") stay, as their event reads
            // them.
            QList<QStringList> free;
            db.forEachRow(QStringLiteral("SELECT KNR, bart, abldat FROM blutban1 WHERE AKTIV = -1 AND TRIM(COALESCE(stat, '')) = '' "
                                         "AND TRIM(COALESCE(Pnr, '')) = '' AND SUBSTR(KNR, 2, 1) = ? AND LENGTH(KNR) = 9 "
                                         "AND KNR NOT LIKE 'S%' AND KNR NOT LIKE 'C%' ORDER BY KNR"),
                          {ours}, [&](const QVariantList& r) {
                              free.append({r.at(0).toString().trimmed(), r.at(1).toString().trimmed(), r.at(2).toString().trimmed()});
                          });
            const QString today = clock::today().toString(QStringLiteral("yyyy.MM.dd"));
            for (const QStringList& f : free) {
                hemora::stock::StockMove m;
                m.way = f.at(2) < today ? 2 : 1;
                m.knr = f.at(0);
                m.bart = f.at(1);
                m.recipient = QStringLiteral("100");
                const bool moved = hemora::stock::moveUnitOutOfStock(m, db) == hemora::stock::MoveResult::Moved;
                ack((moved ? QStringLiteral("discarded ") : QStringLiteral("undiscarded ")) + m.knr + (m.way == 2 ? QStringLiteral(" VRN") : QStringLiteral(" RET")));
                siteRulesHold(db, QStringLiteral("the stock's move of ") + m.knr, {m.knr});
            }
        } else if (write == QLatin1String("sameround")) {
            // A road round whose person event (a retired case) and reading event (a formula stored
            // before the hospital's takeover) are numbered from one tag, as the road's round 14 of
            // workstation 8 numbers them.
            const qint64 n = argument.mid(1).toLongLong() + i;
            personRoadEvent(db, n, 0);
            readingEvent(db, QString::number(n, 36).toUpper().rightJustified(6, QLatin1Char('0')), 3);
            ack(QStringLiteral("round ") + QString::number(n, 36).toUpper());
        } else if (write == QLatin1String("analyserevents")) {
            // The road's analyser crossmatch events alone, by turns: the incompatible rung towards
            // "JA", then the analyser's newest word; every unit a hundred numbers on, so all end in
            // the same two digits (those of the site's pilot characters, when started on them).
            const QString own = second.isEmpty() ? QStringLiteral("R0000001") : second;
            const QString knr = unitNumber(argument, i * 100).mid(1);
            if (i % 2 == 0) reliability::incompatibleRungToJa(db, own, QStringLiteral("I") + knr, i / 2);
            else xmword::analyserWordEvent(db, own, QStringLiteral("A") + knr, i / 2);
            ack(QStringLiteral("analyser ") + knr);
        } else if (write == QLatin1String("diamed")) {
            // A new patient's four DiaMed cards as the takeover stores them, transferred through the
            // review screen: archived and removed together, then the screening and the reading posted.
            const QString pnr = QStringLiteral("D%1").arg(argument.toLongLong() + i, 7, 10, QLatin1Char('0'));
            const QString auf = QStringLiteral("0001");
            // The patient as the site had her: her master is the admission's, written before.
            asSiteSetUp(db, [&] { db.transaction([&] {
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Geschlecht, aktiv) "
                                          "VALUES (?, ?, 'DIAMED', 'EVA', '07.03.1961', 'W', -1)"),
                           {pnr + QStringLiteral("M"), pnr});
                db.execute(QStringLiteral("INSERT INTO Patdat (INTPD, pnr, aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
                db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                           {pnr + auf, pnr, auf});
                db.execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, aktiv) "
                                          "VALUES (?, ?, ?, 0, 0, 0, -1)"),
                           {pnr + auf, pnr, auf});
                db.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
            }); });
            diamedCardsOfGroupA(db, pnr, auf, QStringLiteral("DIAMED"), QStringLiteral("EVA"), QStringLiteral("07.03.1961"));
            // Every third patient's master holds another group: the gate refuses the reading, and
            // her cards stay listed, none archived, for the person to determine again.
            const bool against = i % 3 == 2;
            if (against) asSiteSetUp(db, [&] { db.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'B +' WHERE pnr = ?"), {pnr}); });
            frmDiaData* review = transferDiaMedCards(pnr);
            const auto count = [&](const char* table, const char* key) {
                return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE ") +
                                     QString::fromLatin1(key) + QStringLiteral(" = ?"),
                                 {pnr})
                    .value_or(0)
                    .toInt();
            };
            if (against) {
                if (count("DiaErg", "pnr") != 4 || count("DIAE1OLD", "PNR") != 0 ||
                    db.scalar(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}).value_or(0).toInt() != 0)
                    fail(QStringLiteral("a reading against her master was posted, or its cards archived: ") + pnr);
                screens::closeWindow(review);
                ack(QStringLiteral("refused ") + pnr);
            } else {
                if (count("DiaErg", "pnr") != 0) fail(QStringLiteral("cards left after the transfer: ") + pnr);
                ack(pnr);
            }
            // The analysis screen the transfer opened would load its work list from a timer, which
            // this workstation does not wait for: closed, the next transfer opens it afresh.
            if (QWidget* bgr = screens::instance(QStringLiteral("frmBgranalyse"))) screens::closeWindow(bgr);
        } else if (write == QLatin1String("demand")) {
            // The unit demand screen opened and closed: its opening rebuilds the stock count and the
            // order proposals and gives the products their suppliers.
            QWidget* demand = screens::show(QStringLiteral("fKonsBedarf"));
            if (!demand) fail(QStringLiteral("the unit demand screen did not open"));
            screens::closeWindow(demand);
            QCoreApplication::processEvents();
            ack(QStringLiteral("opened ") + QString::number(i));
        } else if (write == QLatin1String("release")) {
            // The release of the standing proposals, by EDI and by letter in turn: orders numbered
            // and written, then the batch into the order file of the shared folder, or the letter
            // printed, with its orders marked sent.
            gEdiSendPath = shared + QLatin1Char('/');
            gEdiFieldSep = QStringLiteral("\t");
            if (Proc::outcomeOf([&] { fKonsBedarf::temp2best(db); }) != Proc::Completed) fail(QStringLiteral("no orders created"));
            if (i % 2 == 1) {
                if (Proc::outcomeOf([&] { fKonsBedarf::bestBRIEF(QString(), db); }) != Proc::Completed) fail(QStringLiteral("the letter was not printed"));
            } else if (Proc::outcomeOf([&] { fKonsBedarf::bestEDI(db); }) != Proc::Completed) {
                fail(QStringLiteral("the order file was not written"));
            }
            ack(QStringLiteral("released ") + QString::number(i));
        } else if (write == QLatin1String("xmarchive")) {
            reliability::crossmatchArchiveRound(db, shared, argument, second.isEmpty() ? QStringLiteral("R0000001") : second, i);
        } else if (write == QLatin1String("xmmaster")) {
            reliability::crossmatchMasterCorrectedRound(db, shared, argument, second.isEmpty() ? QStringLiteral("R0000001") : second, i);
        } else if (write == QLatin1String("mastercorrect")) {
            reliability::correctMasterWhenAssigned(db, shared, argument, second.isEmpty() ? QStringLiteral("R0000001") : second, i);
        } else if (write == QLatin1String("correction")) {
            reliability::correctionRound(db, shared, argument, second.isEmpty() ? QStringLiteral("R0000001") : second, i);
        } else if (write == QLatin1String("donation") || write == QLatin1String("donationmeet")) {
            if (i == 0) reliability::logDonationLabels(home);
            reliability::donationRound(db, argument, i, write == QLatin1String("donationmeet") ? shared : QString());
        } else if (write == QLatin1String("restorewhenrecorded")) {
            reliability::restoreWhenRecorded(db, argument, i);
        } else if (write == QLatin1String("correctionopen")) {
            reliability::openStatusCorrection(db, shared, argument.isEmpty() ? QStringLiteral("R0000001") : argument);
        } else if (write == QLatin1String("xmarchiveopen")) {
            reliability::openCrossmatchList(db, shared, second.isEmpty() ? QStringLiteral("R0000001") : second);
        } else if (write == QLatin1String("storno")) {
            // The report as the transfusion recording writes it, with the archive's id as the
            // archive side fills it; one in four without one (a marked cancellation row).
            const QString knr = unitNumber(argument, i);
            const QString id = QStringLiteral("KV") + knr;
            // The cancellation's PDF goes to the archive folder in the shared folder; its patient stands.
            QDir(shared).mkpath(QStringLiteral("archive"));
            settings::setText(QStringLiteral("REPORT_COPY"), shared + QStringLiteral("/archive"));
            asSiteSetUp(db, [&] {
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Bgr, aktiv) SELECT 'K0000000', 'K0000000', 'Kill', "
                                          "'Test', 'A +', -1 WHERE NOT EXISTS (SELECT 1 FROM patstamm WHERE pnr = 'K0000000')"));
            });
            // Handed over as the recording does: from a release step, in the unit of work of its
            // administration (the report stands for one).
            hemora::test::released([&](const hemora::Released& rel) { db.transaction([&] {
                db.execute(QStringLiteral("INSERT INTO verabr_k (knr, bart, pnr, aufnahme, aktiv) VALUES (?, 'EK', 'K0000000', '0001', -1)"), {knr});
                Lindgau::InsertKonsVerab(rel, {id, QString(), QStringLiteral("K0000000"), QStringLiteral("0001"), QStringLiteral("FERTIG"),
                                      QStringLiteral("START"), QString(), QStringLiteral("OPEN"), QString(), QString(), QString(),
                                      QString(), QString(), gUserCode, QStringLiteral("Dr. Arzt"), QStringLiteral("1.0"), gAppVersion,
                                      QStringLiteral("Kill"), QStringLiteral("Test"), QStringLiteral("01.01.1960"), QString(), QStringLiteral("PID"),
                                      QStringLiteral("0"), QStringLiteral("STAT1"), QStringLiteral("EK"), knr, QString(), QString(),
                                      QStringLiteral("NEIN"), QString(), QString(), QString(), QString()},
                                     db); }); });
            if (i % 4 != 3)
                db.execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET PORTWERKDOKID = ? WHERE BEFUNDID = ?"),
                           {QStringLiteral("PW") + knr, id});
            Lindgau::StornoKonsVerab(QStringLiteral("K0000000"), QStringLiteral("0001"), knr, QStringLiteral("EK"), db);
            ack(QStringLiteral("cancelled ") + knr);
        } else if (write.startsWith(QLatin1String("heparin")) || write.startsWith(QLatin1String("thrombo"))) {
            const bool heparin = write.startsWith(QLatin1String("heparin"));
            const QString mode = write.mid(7);  // "", "req" or "meet"
            const QString pnr = second.isEmpty() ? QStringLiteral("R0000001") : second;
            const QString aufnahme = QString::number(argument.toLongLong() + i);
            // The workstation's own user code, so the stored row names who stored it.
            gUserCode = workstation.mid(2);
            if (mode != QLatin1String("meet")) {
                if (heparin) Module5::write_to_HEPA_anf(pnr, aufnahme, db);
                else Module5::write_to_thrombo_anf(pnr, aufnahme, db);
                ack(QStringLiteral("requested ") + aufnahme);
            }
            if (mode != QLatin1String("req")) {
                const QString meet = mode == QLatin1String("meet") ? shared : QString();
                ack((heparin ? storeFinding<frmHepaFunktion>(pnr, aufnahme, meet) : storeFinding<frmThromboFunktion>(pnr, aufnahme, meet)) +
                    QLatin1Char(' ') + aufnahme);
            }
        } else if (write == QLatin1String("analyser")) {
            reliability::analyserRound(db, home, argument, i, ack);
        } else if (write == QLatin1String("analyserorders")) {
            reliability::analyserOrders(db, home, argument, i, ack);
        } else if (write == QLatin1String("analysermeet")) {
            reliability::analyserMeet(db, home, argument, i, ack);
        } else if (write == QLatin1String("analyserreorders")) {
            reliability::analyserReorders(db, home, argument, i, ack);
        } else if (write == QLatin1String("analyseranswer")) {
            reliability::analyserAnswerAgain(db, home, argument, i, ack);
        } else if (write == QLatin1String("autovuefirst") || write == QLatin1String("autovuesecond")) {
            gUserCode = write == QLatin1String("autovuefirst") ? QStringLiteral("12") : QStringLiteral("13");
            if (write == QLatin1String("autovuefirst")) reliability::autoVueFirstReading(db, shared, argument, int(i));
            else reliability::autoVueSecondReading(db, shared, argument, int(i));
        } else if (write == QLatin1String("autovuekp")) {
            reliability::autoVueCrossmatchRace(db, shared, argument, int(i));
        } else if (write == QLatin1String("servernames")) {
            reliability::serverByItsName(db, home, argument, int(i), ack);
        } else if (write == QLatin1String("analyserkorr")) {
            reliability::analyserCorrectionRound(db, home, argument, i, ack);
        } else if (write == QLatin1String("analysercorrect")) {
            reliability::analyserCorrect(db, home, argument, i, ack);
        } else if (write == QLatin1String("analysertake")) {
            reliability::analyserTake(db, home, argument, i, ack);
        } else if (write == QLatin1String("folderholder")) {
            reliability::holdFolderClaim(db, argument, ack);
        } else if (write == QLatin1String("analysercollect")) {
            reliability::analyserCollect(db, home, argument, i, ack);
        } else if (write == QLatin1String("orderfiles")) {
            reliability::orderFilesRound(db, home, argument, i, ack);
        } else if (write == QLatin1String("requestid")) {
            reliability::requestIdRound(db, argument.isEmpty() ? workstation : argument, ack);
        } else if (write == QLatin1String("docid")) {
            reliability::documentIdRound(db, argument, ack);
        } else if (write == QLatin1String("akstatus")) {
            // The antibody status of a patient with findings from local data: a scratch document
            // of the archive's exchange tables each time.
            settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
            QString status, last;
            modLindgau4dll::AKStatus4Patient(QStringLiteral("K%1").arg(i % 10, 7, 10, QLatin1Char('0')), status, last, QString(), 0, db);
            ack(QStringLiteral("status ") + status);
        } else if (write == QLatin1String("pcsexport")) {
            // A service record of a transfused product, exported to the PCS stand-in; its case
            // number says which write it was. The first round first exports again what an earlier
            // workstation left unmarked, as the site's next export does: billed once all the same.
            if (i == 0) {
                QStringList open;
                db.forEachRow(QStringLiteral("SELECT pnr FROM patend WHERE pnr LIKE 'X%' AND komplika IS NULL AND aktiv = -1"), {},
                              [&](const QVariantList& r) { open << r.at(0).toString().trimmed(); });
                for (const QString& pnr : open) {
                    Write_spec_for_hemora::write_konserven_to_pcs(pnr, QStringLiteral("0001"), QStringLiteral("EK"), db);
                    ack(pnr.mid(1));
                }
            }
            const QString n = QString::number(argument.toLongLong() + i);
            const QString pnr = QStringLiteral("X") + n;
            db.execute(QStringLiteral("INSERT INTO patend (INTPAEND, pnr, aufnahme, indikation, kisnr, akut, wannein, aktiv) "
                                      "VALUES (?, ?, '0001', 'EK', ?, 1, '2024.01.0100:00:00', -1)"),
                       {pnr, pnr, n});
            Write_spec_for_hemora::write_konserven_to_pcs(pnr, QStringLiteral("0001"), QStringLiteral("EK"), db);
            ack(n);
        } else if (write == QLatin1String("reagent")) {
            // The lot name says which workstation and round took it in.
            const QString chb = workstation + argument + QString::number(i - i % 2);
            const auto current = [&] {
                const auto n = db.scalar(QStringLiteral("SELECT lfdnr FROM produkt WHERE chb = ? AND aktiv = -1"), {chb});
                if (!n) fail(QStringLiteral("no active row of ") + chb);
                return n->toLongLong();
            };
            if (i % 2 == 0) {
                if (Proc::outcomeOf([&] {
                        Module5::write_produkt_ein(QStringLiteral("Rel"), QStringLiteral("Anti-A"), chb, QString(""),
                                                   QStringLiteral("2099.12.31"), QStringLiteral(" "), QStringLiteral("ABO"),
                                                   QStringLiteral("-1"), db);
                    }) != Proc::Completed)
                    fail(QStringLiteral("the lot was not taken in: ") + chb);
                ack(QStringLiteral("lot %1").arg(current()));
            } else {
                const long copy = reagents::extendLot(db, long(current()), QStringLiteral("2100.01.31"));
                if (copy == 0) fail(QStringLiteral("the lot was not extended: ") + chb);
                ack(QStringLiteral("copy %1").arg(copy));
            }
        } else if (lockraces::handles(write)) {
            lockraces::round(write, argument, second, i, db);
        } else if (xmword::handles(write)) {
            xmword::round(write, argument, second, i, db);
        } else if (groupraces::handles(write)) {
            groupraces::round(write, argument, workstation, i, db);
        } else {
            return 2;
        }
    }
    siteRulesHoldForTheRest(db);
    return 0;
}
