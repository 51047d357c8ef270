// A finding or a file leaves only whole. The folders a peer collects from are read in one place and
// written only beside and moved in; a row is marked printed or sent only by its key and only while
// unmarked; a finding is printed as final, validated or handed over only inside a release step.
#include "SourceScan.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

// The simulator is scanned with the program's own sources, so the rules without a folder filter
// hold for it too. Rules that ask for a path under "src/" pass it by.
std::vector<SourceFile> scanned()
{
    std::vector<SourceFile> files = loadAll(QStringLiteral("src"));
    files.push_back(load(QStringLiteral("tests/instruments/InstrumentSimulator.cpp")));
    return files;
}

// The sources are loaded and split into tokens once, at the first call, and shared by every test
// of this file. The list is const and lives until the program ends, so tests may run alone or in
// any order and may keep references into it.
const std::vector<SourceFile>& files()
{
    static const std::vector<SourceFile> all = scanned();
    return all;
}

bool isPunct(const Token& t, const char* p) { return t.kind == Token::Punct && t.text == QLatin1String(p); }

// The offset ranges of the argument lists of every call `name(`.
std::vector<std::pair<qsizetype, qsizetype>> argumentsOf(const SourceFile& f, const QString& name)
{
    // Each range runs from the offset of the opening parenthesis to that of its matching closing
    // one. In "release(21, [&] { send(x); })" the depth goes 1, 2, 1, 0, so the range ends at the
    // last parenthesis and the whole lambda body lies within it. The search goes on from the next
    // token, so a call nested in another of the same name gets a range of its own. A list that is
    // never closed gives no range.
    std::vector<std::pair<qsizetype, qsizetype>> out;
    const auto& t = f.tokens;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || t[i].text != name || !isPunct(t[i + 1], "(")) continue;
        int depth = 0;
        for (size_t k = i + 1; k < t.size(); ++k) {
            if (isPunct(t[k], "(")) ++depth;
            else if (isPunct(t[k], ")") && --depth == 0) {
                out.emplace_back(t[i + 1].offset, t[k].offset);
                break;
            }
        }
    }
    return out;
}

// The argument lists of every `release(` call: the release step's body.
std::vector<std::pair<qsizetype, qsizetype>> releaseBodies(const SourceFile& f) { return argumentsOf(f, QStringLiteral("release")); }

// An allow-list entry for one function: "path#function" and why it may do the guarded thing.
bool allowedIn(const SourceFile& f, const QString& function, const std::vector<Allowed>& list)
{
    // A plain path in the list frees the whole file, while "path#function" frees one function.
    // Callers decide whether they pass the qualified or the bare name, and the entries of a list
    // must be spelled the way its test looks them up.
    return allowed(f.path, list) || allowed(f.path + QLatin1Char('#') + function, list);
}

// The function whose body holds `at`, if any.
const SourceFile::Function* functionAt(const std::vector<SourceFile::Function>& fns, qsizetype at)
{
    // Both ends are excluded, and a null result means the offset lies outside every body, as a
    // declaration or an include does. The pointer leads into the caller's vector, so that vector
    // must outlive it; this is why each test keeps the functions of a file in a local.
    for (const auto& fn : fns)
        if (at > fn.bodyBegin && at < fn.bodyEnd) return &fn;
    return nullptr;
}

bool inside(qsizetype at, const std::vector<std::pair<qsizetype, qsizetype>>& ranges)
{
    // The comparison leaves out the parentheses themselves, so the name of the call, which stands
    // before its opening parenthesis, is not inside its own range.
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return at > r.first && at < r.second; });
}

}  // namespace

TEST(ReleaseGate, PeerFoldersAreReadOnlyThroughPeerFolder)
{
    // Globals are looked for as identifiers and setting names as string literals, so a setting's
    // name used as a variable, or a global's name within a message, is no finding. Both must match
    // the whole token in the same case.
    const QSet<QString> globals{QStringLiteral("gEdiSendPath"), QStringLiteral("gEdiTrx400"), QStringLiteral("gArbplDr")};
    const QSet<QString> settings{QStringLiteral("HL7BEFUNDDIR"), QStringLiteral("REP_EXPORT_PATH"), QStringLiteral("MPA_REPORT"),
                                 QStringLiteral("REPORT_COPY"), QStringLiteral("ASTM_COMM_DIR"), QStringLiteral("AUTOVUE_PATH"),
                                 QStringLiteral("ASTM_ALTERNATIV_DIR4AUFTRAG")};
    // These entries name whole files, because this test looks up the path alone; an entry with
    // "#function" would have no effect here.
    const std::vector<Allowed> allow{
        {QStringLiteral("src/core/PeerFolders.cpp"), QStringLiteral("the reader")},
        {QStringLiteral("src/core/Globals.h"), QStringLiteral("declares the globals")},
        {QStringLiteral("src/core/Module3.cpp"), QStringLiteral("fills the globals from the registry at start")},
        {QStringLiteral("src/core/SettingsCatalog.cpp"), QStringLiteral("the catalogue names every setting and its default")},
        {QStringLiteral("src/core/SettingsLoad.cpp"), QStringLiteral("sets the analyser settings' start values before their rows")},
    };
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        if (allowed(f.path, allow)) continue;
        // This pass takes the names wherever they stand in the file. The one after it looks only
        // between the parentheses of GetSettingAutoVue, since a literal "PATH" means the order
        // folder only there, and it ignores case.
        for (const Token& t : f.tokens) {
            if ((t.kind == Token::Identifier && globals.contains(t.text)) || (t.kind == Token::Literal && settings.contains(t.text)))
                found.push_back({f.path, t.line, t.text + QStringLiteral(" read outside peerFolder()")});
        }
        // The AutoVue order folder by its area and parameter, the syspara key built from them.
        for (const auto& [from, to] : argumentsOf(f, QStringLiteral("GetSettingAutoVue")))
            for (const Token& t : f.tokens)
                if (t.offset > from && t.offset < to && t.kind == Token::Literal && t.text.compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0)
                    found.push_back({f.path, t.line, QStringLiteral("the AutoVue order folder read outside peerFolder()")});
    }
    // All findings are gathered before the one check, so a failed run lists every place at once,
    // with file and line.
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The analyser's work-file lines go only into a file written beside its place: a line writer takes
// the BesideFile, never a path it would append to in place.
TEST(ReleaseGate, AstmLineWritersTakeABesideFile)
{
    const QSet<QString> writers{QStringLiteral("WriteHeader"), QStringLiteral("WriteEnd"), QStringLiteral("WritePatient"),
                                QStringLiteral("WriteTestOrder"), QStringLiteral("CreateHeader"), QStringLiteral("CreateEnd")};
    std::vector<Finding> found;
    int declarations = 0;
    for (const SourceFile& f : files()) {
        if (!f.path.startsWith(QLatin1String("src/instruments/"))) continue;
        const auto& t = f.tokens;
        // The loop starts at 1 because it looks at the token before the name. The qualified form
        // needs three tokens before it: in "void Space::WriteHeader(" they are "void", "Space" and
        // "::", which is why that branch first asks for i >= 3.
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            // A declaration or definition: "void Name(" or "void Space::Name(".
            const bool declared = t[i].kind == Token::Identifier && writers.contains(t[i].text) && isPunct(t[i + 1], "(") &&
                                  (t[i - 1].text == QLatin1String("void") ||
                                   (i >= 3 && isPunct(t[i - 1], "::") && t[i - 3].text == QLatin1String("void")));
            if (!declared) continue;
            ++declarations;
            bool beside = false;
            int depth = 0;
            // The walk covers the parameter list only and ends at its closing parenthesis, so a
            // BesideFile used in the body doesn't count. Where in the list the type stands, and
            // whether it is taken by reference or pointer, makes no difference.
            for (size_t k = i + 1; k < t.size(); ++k) {
                if (isPunct(t[k], "(")) ++depth;
                else if (isPunct(t[k], ")") && --depth == 0) break;
                if (t[k].text == QLatin1String("BesideFile")) beside = true;
            }
            if (!beside) found.push_back({f.path, t[i].line, t[i].text + QStringLiteral(" takes no BesideFile")});
        }
    }
    // If the writers were renamed, nothing would be declared under these names and the list of
    // findings would be empty too. The floor turns that into a failure. It counts declarations and
    // definitions together, not one for each name.
    EXPECT_GE(declarations, 6) << "the line writers were not found";
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// Every file written outside BesideFile is named here by its function, with why no peer takes it for
// done: the workstation's logs and traces, the SAP journal, the query file, markers and locks, and
// inbound files renamed or copied once read. Any other raw write fails, in whatever file.
TEST(ReleaseGate, AFileThatReachesAPeerFolderWritesOnlyThroughBesideFile)
{
    // Log entries share one reason, so only the place is passed; the place has the same
    // "path#function" form as the other entries.
    const auto log = [](const char* where) { return Allowed{QString::fromLatin1(where), QStringLiteral("a log or trace of the workstation")}; };
    // Functions are looked up here by their qualified name, so a member needs its class in the
    // entry, as in "#ErrDesk::saveProtocol", while a free function stands alone. A function that
    // is renamed or moved to another file falls out of the list and its writes are reported again.
    // An entry should say why no peer can take the file for finished.
    const std::vector<Allowed> allow{
        {QStringLiteral("src/core/BesideFile.cpp"), QStringLiteral("the writer")},
        {QStringLiteral("src/core/PeerFolders.cpp"), QStringLiteral("the reader")},
        {QStringLiteral("src/core/AnsiFile.cpp#appendAnsi"), QStringLiteral("the append primitive: each call of it is checked here")},
        {QStringLiteral("src/reports/HMLOCREP_1_output.cpp#trace_print"), QStringLiteral("the workstation's trace file beside the program")},
        log("src/core/ErrDesk.cpp#ErrDesk::appendProtocol"),
        {QStringLiteral("src/core/ErrDesk.cpp#ErrDesk::saveProtocol"), QStringLiteral("the protocol saved where the user chose, asked before it overwrites")},
        {QStringLiteral("src/core/Module10_locks.cpp#write"), QStringLiteral("a lock marker, created new or not at all")},
        log("src/core/Module10_locks.cpp#protocol"),
        log("src/core/Module2.cpp#traceLine"),
        {QStringLiteral("src/core/frmLogon_logon.cpp#frmLogon::startJob"), QStringLiteral("the day's start marker of the workstation")},
        log("src/core/frmLogon_logon.cpp#frmLogon::writeLog"),
        log("src/core/frm_Short_Login.cpp#frm_Short_Login::Command1_Click"),
        log("src/core/mod_sendEmail1.cpp#Send_Mail_to_Station"),
        log("src/core/mod_tools.cpp#PCS_LOG_SQLSTMT"),
        log("src/core/mod_tools.cpp#PrintOutLogging"),
        log("src/data/Module5_Frame.cpp#writeLogLine"),
        log("src/data/Module7_products.cpp#GET_BARTTYP_F_BLUTART"),
        log("src/data/Module8_requests.cpp#logLostUnit"),
        {QStringLiteral("src/hospital/Module7_regional.cpp#get_from_systema"), QStringLiteral("\"Abfrage.txt\": the query beside the program")},
        log("src/hospital/exports/PcsFindings.cpp#write_befund_to_pcs"),
        {QStringLiteral("src/hospital/sap/mod_SAPMAT_outbox.cpp#storeRow"), QStringLiteral("the SAP journal, appended after its row stood")},
        {QStringLiteral("src/instruments/astm/CASTMServer.cpp#CASTMServer::collectResults"), QStringLiteral("an inbound result file renamed once read")},
        log("src/instruments/astm/mod_ASTMGlob.cpp#WriteASTMErrLog"),
        log("src/instruments/takeover/mod_astm_grades.cpp#WriteASTMGenLog"),
        {QStringLiteral("src/platform/TempTaleSimulator.cpp#TempTaleSimulator::key"), QStringLiteral("the logger's stand-in writes the logger's own export")},
        log("src/serology/FrmBgrDetail.cpp#FrmBgrDetail::writeOpeningLog"),
        {QStringLiteral("src/serology/diamed/FrmDiErg.cpp#FrmDiErg::Command1_Click"), QStringLiteral("an inbound card file renamed once read")},
        log("src/units/Mod_Write_and_Check_Leistung.cpp#writeBatch"),
        log("src/units/frmKonsVerabreicht_record.cpp#frmKonsVerabreicht::Command1_Click"),
        {QStringLiteral("src/units/frmLiDi.cpp#frmLiDi::cmdCommand1_Click"), QStringLiteral("a copy of an inbound delivery file in its own folder, to read")},
        {QStringLiteral("src/units/mTempTale.cpp#GetAllTemperatures"), QStringLiteral("the probe of the logger's export folder and its inbound file")},
        log("src/units/mTempTale.cpp#trace"),
    };
    // The open modes are matched by their last word, so QIODevice::WriteOnly and QFile::WriteOnly
    // are caught alike. QSaveFile is a type and not a mode, but naming it in a body is treated as
    // a write in the same way.
    const QSet<QString> openModes{QStringLiteral("WriteOnly"), QStringLiteral("Append"), QStringLiteral("ReadWrite"),
                                  QStringLiteral("QSaveFile")};
    std::vector<Finding> found;
    int checked = 0;
    for (const SourceFile& f : files()) {
        if (allowed(f.path, allow)) continue;
        // Only files that are not freed whole are counted, and the count feeds the floor at the
        // end of the test.
        ++checked;
        const auto fns = f.functions();
        const auto& t = f.tokens;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != Token::Identifier) continue;
            // Declarations and includes write nothing; a write happens in a function's body.
            const auto* fn = functionAt(fns, t[i].offset);
            if (!fn || allowedIn(f, fn->qualified, allow)) continue;
            // The workstation's own logs beside the program are no peer's folder.
            const bool ownLog = i + 3 < t.size() && (t[i + 2].text == QLatin1String("ProgramFile") ||
                                                     (t[i + 2].text == QLatin1String("platform") && t[i + 4].text == QLatin1String("ProgramFile")));
            // There are three kinds of raw write: an open mode or QSaveFile, a call of appendAnsi,
            // and the static QFile::copy or QFile::rename. The exception for the workstation's own
            // logs applies to appendAnsi alone; opening a file for writing needs an entry in the
            // list wherever the file lies.
            const bool raw = openModes.contains(t[i].text) ||
                             (t[i].text == QLatin1String("appendAnsi") && i + 1 < t.size() && isPunct(t[i + 1], "(") && !ownLog) ||
                             (t[i].text == QLatin1String("QFile") && i + 2 < t.size() && isPunct(t[i + 1], "::") &&
                              (t[i + 2].text == QLatin1String("copy") || t[i + 2].text == QLatin1String("rename")));
            if (raw) found.push_back({f.path, t[i].line, t[i].text + QStringLiteral(": a raw write outside BesideFile, in ") + fn->qualified});
        }
    }
    // With a wrong source root there would be no files and so no findings, and the test would pass
    // without having looked at anything. The floor on the files read prevents that.
    EXPECT_GE(checked, 500) << "the sources were not read";
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// Each UPDATE is cut at its WHERE: the part before it tells which marks are set, the part after it
// must name the row's key and the unset mark. "UPDATE blutban1 SET druck = 1 WHERE knr = ? AND
// druck = 0" gives the table blutban1, the mark druck with the value 1, and a condition holding
// both "knr = ?" and "druck = 0", so it passes. Without "AND druck = 0" it is reported.
TEST(ReleaseGate, AMarkIsSetOnlyByItsKeyAndOnlyWhileUnset)
{
    // Each table's key as a marking statement binds it.
    const std::map<QString, QString> keys{
        {QStringLiteral("blutban1"), QStringLiteral(R"(\b(knr\s*=\s*\?|INTB1OLD\s+IN\b))")},
        {QStringLiteral("ktstbef"), QStringLiteral(R"(\bINTktstbef\s*=\s*\?)")},
        {QStringLiteral("patbgr_a"), QStringLiteral(R"(\bpnr\s*=\s*\?\s+AND\s+aufnahme\s*=\s*\?)")},
        {QStringLiteral("bgr_az"), QStringLiteral(R"(\bINTBGR_AZ\s+IN\b)")},
        {QStringLiteral("b_header"), QStringLiteral(R"(\bbnr\s+IN\b)")},
        {QStringLiteral("edidatei"), QStringLiteral(R"(\bdatei\s*=\s*\?)")},
        {QStringLiteral("lindgaubefundheader"), QStringLiteral(R"(\bBEFUNDID\s*\)?\s*=\s*\?)")},
        {QStringLiteral("rfcbefmain"), QStringLiteral(R"(\bcompname\s*=\s*\?\s+AND\s+wannein\s*=\s*\?)")},
        {QStringLiteral("rfckonbefmain"), QStringLiteral(R"(\bcompname\s*=\s*\?\s+AND\s+wannein\s*=\s*\?)")},
        {QStringLiteral("pat_befund"), QStringLiteral(R"(\bINTPABEFUND\s+IN\b)")},
    };
    // Columns whose unset state is 0. The column sendestatus is caught by the mark pattern below
    // but is missing from this set, so a statement setting it needs the row's key but no "= 0"
    // condition.
    const QSet<QString> yesNo{QStringLiteral("druck"), QStringLiteral("gesendet"), QStringLiteral("versandstatus"), QStringLiteral("intdruck")};
    const QRegularExpression update(QStringLiteral(R"(\bUPDATE\s+(\w+)\s+SET\s+(.*)$)"), QRegularExpression::CaseInsensitiveOption);
    // The column must open the SET part or follow a blank or comma, so a longer name that merely
    // ends in "druck" is not taken for the mark. The value is a whole number, a bound parameter or
    // a quoted text.
    const QRegularExpression mark(QStringLiteral(R"((?:^|[\s,])(druck|gesendet|versandstatus|sendestatus|intdruck)\s*=\s*(-?\d+|\?|'[^']*'))"),
                                  QRegularExpression::CaseInsensitiveOption);
    // This list is looked up by the bare function name, so a member function stands here without
    // its class, unlike in the tests that use the qualified name.
    const std::vector<Allowed> allow{
        {QStringLiteral("src/hospital/exports/PcsFindings.cpp#write_befund_to_pcs"),
         QStringLiteral("marks sent only the findings this run sent and the peer confirmed, by their keys, while not yet marked")},
        {QStringLiteral("src/core/MDIForm1_trafu.cpp#Trafu_Click"),
         QStringLiteral("claims a file by its key while unshipped (gesendet 0, or an abandoned claim 2) and turns only its own claim into shipped after the copy")},
    };
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        const auto fns = f.functions();
        for (const Statement& s : f.statements) {
            const auto u = update.match(s.text);
            if (!u.hasMatch()) continue;
            const auto* fn = functionAt(fns, s.offset);
            if (fn && allowedIn(f, fn->name, allow)) continue;
            // The keys of the map are in lower case while statements may spell a table in any
            // case, so the name is lowered before it is looked up.
            const QString table = u.captured(1).toLower();
            const QString rest = u.captured(2);
            // Without a WHERE the condition stays empty. No key pattern can match it, so a mark
            // set on a whole table is reported as lacking the row's key.
            const qsizetype where = rest.indexOf(QRegularExpression(QStringLiteral(R"(\bWHERE\b)"), QRegularExpression::CaseInsensitiveOption));
            const QString set = where < 0 ? rest : rest.left(where);
            const QString cond = where < 0 ? QString() : rest.mid(where);
            // One SET part may set several marks, and each is judged for itself, so a single
            // statement can give more than one finding.
            for (auto m = mark.globalMatch(set); m.hasNext();) {
                const auto hit = m.next();
                const QString column = hit.captured(1).toLower();
                if (hit.captured(2) == QLatin1String("0")) continue;  // opening a mark again
                const auto key = keys.find(table);
                // A table missing from the map is reported rather than skipped. Whoever marks rows
                // of a new table has to add its key pattern above first.
                if (key == keys.end()) {
                    found.push_back({f.path, s.line, table + QStringLiteral(": a marked table without a known key: ") + s.text});
                    continue;
                }
                // The pattern fixes the order as well as the columns. For patbgr_a the text "pnr =
                // ? AND aufnahme = ?" passes, and the same two columns the other way round do not.
                if (!cond.contains(QRegularExpression(key->second, QRegularExpression::CaseInsensitiveOption)))
                    found.push_back({f.path, s.line, QStringLiteral("marks without the row's key: ") + s.text});
                // With a bound value the text can't tell whether the mark is set or cleared, so
                // only the key is demanded then. For a fixed value the column's name is put into
                // the pattern: gesendet asks for "gesendet = 0" in the condition, with or without
                // blanks. This check is apart from the one for the key, so a statement lacking
                // both gives two findings.
                if (yesNo.contains(column) && hit.captured(2) != QLatin1String("?") &&
                    !cond.contains(QRegularExpression(QStringLiteral(R"(\b%1\s*=\s*0\b)").arg(column), QRegularExpression::CaseInsensitiveOption)))
                    found.push_back({f.path, s.line, QStringLiteral("marks without AND %1 = 0: ").arg(column) + s.text});
            }
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(ReleaseGate, AFindingIsPrintedValidatedOrHandedOverOnlyInAReleaseStep)
{
    // The names are caught wherever they stand in a body, called or not. Putting a function into a
    // service slot therefore counts as a use, which is why the install functions are in the list
    // below.
    const QSet<QString> guarded{QStringLiteral("reportAndPrint"), QStringLiteral("report_outHL7Befund"), QStringLiteral("InsertKonsVerab"),
                                QStringLiteral("InsertKreuztest"), QStringLiteral("SetVidierung4Tabelle"), QStringLiteral("SetCodeVI4AKScree")};
    // Functions that run only as a release step of their one caller, and the gate's own wiring.
    const std::vector<Allowed> allow{
        {QStringLiteral("src/archive/exchange/Korvadoc.cpp#installArchiveServices"), QStringLiteral("puts the services into their slots")},
        {QStringLiteral("src/archive/Lindgau_konsverab.cpp#installKonsVerabServices"), QStringLiteral("puts the service into its slot")},
        {QStringLiteral("src/archive/Lindgau_kreuztest.cpp#installKreuztestServices"), QStringLiteral("puts the service into its slot")},
        {QStringLiteral("src/app/Screens.cpp#registerScreens"), QStringLiteral("wires the SAP outbox into the archive finding")},
        {QStringLiteral("src/app/ServiceSlots.cpp"), QStringLiteral("names the service slots the program fills")},
        {QStringLiteral("src/archive/Lindgau_storno.cpp#StornoKonsVerab"),
         QStringLiteral("the cancellation row and its PDF stand or fall in one unit of work")},
        {QStringLiteral("src/hospital/exports/FindingsExportsInstall.cpp"),
         QStringLiteral("the findings exports' dispatch to their writers, called from the findings' release steps")},
        {QStringLiteral("src/reports/HMLOCREP_1_befund.cpp#bgrbef_dru"),
         QStringLiteral("its HL7 hand-over is a lambda called only inside release steps 301-303")},
        {QStringLiteral("src/units/frmKrtst_commit.cpp#frmKrtst::findingsAndArchive"), QStringLiteral("runs only as release step 21 of the commit")},
        {QStringLiteral("src/units/CrossmatchArchiveDue.cpp#handOver"),
         QStringLiteral("requires its caller's release: the commit's step 5, the screen opening's step 1")},
        {QStringLiteral("src/serology/frmBgranalyse_commit.cpp#frmBgranalyse::screeningValidationMark"),
         QStringLiteral("runs only as release step 6 of the screening commit")},
        {QStringLiteral("src/units/TransfusionMessages.cpp#findingsFile"),
         QStringLiteral("each message of the recording sends on the outcome of its own reads")},
    };
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        if (allowed(f.path, allow)) continue;
        // Being inside a release step is judged by text: the name must stand between the
        // parentheses of a "release(" call in the same file, usually in the lambda given to it. A
        // helper called from such a lambda lies outside these ranges and needs an entry that says
        // which step runs it.
        const auto releases = releaseBodies(f);
        const auto fns = f.functions();
        for (const Token& t : f.tokens) {
            if (t.kind != Token::Identifier) continue;
            // The prefix takes in a whole family of names, befundschreiben_RFC2 among them, so a
            // new member of it is guarded without a change to the set.
            if (!guarded.contains(t.text) && !t.text.startsWith(QLatin1String("befundschreiben"))) continue;
            // Declarations, members and definitions stand outside any function body.
            const auto* in = functionAt(fns, t.offset);
            if (!in || inside(t.offset, releases) || allowedIn(f, in->qualified, allow)) continue;
            found.push_back({f.path, t.line, t.text + QStringLiteral(" outside a release step, in ") + in->qualified});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// A unit document's row is written only with an id drawn free under its table's lock, so two
// documents never share an id, a row or a PDF.
TEST(ReleaseGate, AUnitDocumentIsWrittenOnlyUnderAnIdDrawnFree)
{
    // These two names are guarded by the release step test above as well. A call must satisfy both
    // tests, and each has its own list, so an entry in one doesn't excuse it in the other.
    const QSet<QString> writers{QStringLiteral("InsertKonsVerab"), QStringLiteral("InsertKreuztest")};
    const std::vector<Allowed> allow{
        {QStringLiteral("src/archive/Lindgau_konsverab.cpp#installKonsVerabServices"), QStringLiteral("puts the writer into its slot")},
        {QStringLiteral("src/archive/Lindgau_kreuztest.cpp#installKreuztestServices"), QStringLiteral("puts the writer into its slot")},
        {QStringLiteral("src/app/ServiceSlots.cpp"), QStringLiteral("names the service slots the program fills")},
    };
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        if (allowed(f.path, allow)) continue;
        // The ranges of both claiming calls go into one list, so a writer may stand in the
        // arguments of either. The row is thus written by the function handed to the claim, while
        // a call placed after the claim has returned is reported.
        auto claims = argumentsOf(f, QStringLiteral("claimDocumentId"));
        const auto requests = argumentsOf(f, QStringLiteral("claimRequestId"));
        claims.insert(claims.end(), requests.begin(), requests.end());
        const auto fns = f.functions();
        for (const Token& t : f.tokens) {
            if (t.kind != Token::Identifier || !writers.contains(t.text)) continue;
            const auto* in = functionAt(fns, t.offset);
            if (!in || inside(t.offset, claims) || allowedIn(f, in->qualified, allow)) continue;
            found.push_back({f.path, t.line, t.text + QStringLiteral(" outside the drawing of a free id, in ") + in->qualified});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// Every output act takes the release of the step it runs in: a print, a preview one prints from, a
// PDF, a hand-over slot, a due message. Without one nothing compiles, and only a release step makes
// one.
TEST(ReleaseGate, EveryOutputActTakesARelease)
{
    // Unlike the tests before it, this one looks at how the acts are declared and not at where
    // they are called. Once the release is a parameter, the compiler refuses a call without one.
    // Names are matched without their class, so any function declared as "replace" or "Export" in
    // the scanned sources falls under the rule too.
    const QSet<QString> acts{QStringLiteral("report_out"),          QStringLiteral("report_out_BGRAUSWEIS"), QStringLiteral("report_out_Lindgau"),
                             QStringLiteral("report_outHL7Befund"), QStringLiteral("report_out_with_pdf"),   QStringLiteral("reportAndPrint"),
                             QStringLiteral("befundschreiben_RFC2"), QStringLiteral("sendAndClear"),         QStringLiteral("bgrausweis_druck"),
                             QStringLiteral("akscree_dru"),         QStringLiteral("Hepa_Dru"),              QStringLiteral("thrombo_dru"),
                             QStringLiteral("InsertKonsVerab"),     QStringLiteral("InsertKreuztest"),       QStringLiteral("SetVidierung4Tabelle"),
                             QStringLiteral("SetCodeVI4AKScree"),   QStringLiteral("closeDocument"),         QStringLiteral("PrintKonsBefFK"),
                             // a file moving in where a peer takes it, a report's file or paper
                             QStringLiteral("tryMoveIn"), QStringLiteral("moveIn"), QStringLiteral("replace"), QStringLiteral("moveWholeIn"),
                             QStringLiteral("Export"), QStringLiteral("claimDocumentId"), QStringLiteral("WriteNewRequestfile"),
                             QStringLiteral("copyOver"), QStringLiteral("moveInFree"), QStringLiteral("moveInAt"), QStringLiteral("encodeBase64"),
                             QStringLiteral("printCounted"), QStringLiteral("exportPdfWithRetry")};
    // The slots and the outbox type: their function type names the release.
    const QSet<QString> slotNames{QStringLiteral("InsertKonsVerab"), QStringLiteral("InsertKreuztest"), QStringLiteral("SetVidierung4Tabelle"),
                              QStringLiteral("SetCodeVI4AKScree"), QStringLiteral("BefundRFC2"), QStringLiteral("akscree_dru"),
                              QStringLiteral("PrintKonsBefFK")};
    std::vector<Finding> found;
    int declarations = 0, slotTypes = 0;
    for (const SourceFile& f : files()) {
        const auto& t = f.tokens;
        // A name may be in both sets, as InsertKonsVerab is. The next token decides which check
        // applies: "(" leads to the function check, ";" or "=" to the slot check, so one token is
        // never judged twice.
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            // A declaration or definition: "void Name(" or "void Space::Name(" / "Result Name(".
            if (t[i].kind == Token::Identifier && acts.contains(t[i].text) && isPunct(t[i + 1], "(")) {
                // These words arrive as identifiers like any other, so "return report_out(" would
                // look like a type followed by a name. They are taken out so that a call isn't
                // read as a declaration.
                static const QSet<QString> statements{QStringLiteral("return"), QStringLiteral("else"), QStringLiteral("do"),
                                                      QStringLiteral("throw"), QStringLiteral("co_return")};
                // A call usually follows punctuation, while a declaration has its return type
                // before the name, as in "bool moveIn(". In the qualified form the type stands
                // three tokens back: "void Space::moveIn(" has "void" there, whereas "x =
                // Space::moveIn(" has "=" and is left alone.
                const bool declared = (t[i - 1].kind == Token::Identifier && !statements.contains(t[i - 1].text)) ||
                                      (i >= 3 && isPunct(t[i - 1], "::") && t[i - 3].kind == Token::Identifier);
                if (!declared) continue;
                // Its first parameter: "const hemora::Released&" or "const Released&".
                size_t k = i + 2;
                // Both words are optional and are stepped over in turn. For "moveIn(const
                // hemora::Released& r" k starts at "const", goes to "hemora" and then two further
                // to "Released". With "const Released&" the second step doesn't apply. The type
                // must come first, so a release as a later parameter is reported.
                if (k < t.size() && t[k].text == QLatin1String("const")) ++k;
                if (k + 1 < t.size() && t[k].text == QLatin1String("hemora") && isPunct(t[k + 1], "::")) k += 2;
                ++declarations;
                if (k >= t.size() || t[k].text != QLatin1String("Released"))
                    found.push_back({f.path, t[i].line, t[i].text + QStringLiteral(" takes no release as its first parameter")});
            }
            // A slot or type: "std::function<...> Name;" or "using Name = std::function<...>".
            if (t[i].kind == Token::Identifier && slotNames.contains(t[i].text) && i >= 1 &&
                ((isPunct(t[i + 1], ";") && isPunct(t[i - 1], ">")) || (t[i - 1].text == QLatin1String("using") && isPunct(t[i + 1], "=")))) {
                // The tokens from "from" to "to" are to cover the function type of the slot, and
                // the two ways of declaring one lie on opposite sides of the name.
                size_t from = i, to = i;
                if (isPunct(t[i + 1], ";")) {
                    // For a variable the type stands before the name, so the walk goes backwards.
                    // In "std::function<void(const Released&)> InsertKonsVerab;" it begins at ">"
                    // with depth 1 and ends at the matching "<", which takes in the whole
                    // signature.
                    int depth = 0;
                    for (size_t k = i - 1; k > 0; --k) {
                        if (isPunct(t[k], ">")) ++depth;
                        else if (isPunct(t[k], "<") && --depth == 0) { from = k; break; }
                    }
                } else {
                    // For a "using" the type follows the name, and the range runs up to the token
                    // before the semicolon.
                    for (size_t k = i; k < t.size() && !isPunct(t[k], ";"); ++k) to = k;
                }
                ++slotTypes;
                bool named = false;
                // Here the release may stand anywhere in the signature; only the functions above
                // must have it as their first parameter.
                for (size_t k = from; k <= to; ++k) named = named || t[k].text == QLatin1String("Released");
                if (!named) found.push_back({f.path, t[i].line, t[i].text + QStringLiteral(": a slot type without the release")});
            }
        }
    }
    // Both checks pass on an empty search, so each has its own floor. A renaming that leaves the
    // sets behind shows up here instead of silently ending the guard.
    EXPECT_GE(declarations, 20) << "the output acts were not found";
    EXPECT_GE(slotTypes, 5) << "the slot types were not found";
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// An output releasing itself reads all it carries itself: each such call is named here with why.
TEST(ReleaseGate, AnOutputReleasesItselfOnlyWhereItReadsAllItCarries)
{
    // Entries may give the qualified or the bare name, as both are tried below. The first entry
    // has no function and frees the whole header in which the release is made.
    const std::vector<Allowed> allow{
        {QStringLiteral("src/core/Proc.h"), QStringLiteral("where it is made")},
        {QStringLiteral("src/controls/DataGrid_print.cpp#DataGrid::printRows"),
         QStringLiteral("a list printed as the person sees it, read when shown")},
        {QStringLiteral("src/instruments/astm/CASTMServer.cpp#CASTMServer::sendOpenOrders"),
         QStringLiteral("the work file of the orders its writer reads itself")},
        {QStringLiteral("src/instruments/astm/CASTMServer.cpp#folderId"),
         QStringLiteral("the exchange folder's id, written once and read by every server")},
        {QStringLiteral("src/instruments/ortho/Schnittstelle_file.cpp#finish"),
         QStringLiteral("each order file released by its own steps: one failed holds back that file")},
        {QStringLiteral("src/serology/Module10_worklist.cpp#bgr_arbeitsliste"),
         QStringLiteral("the work list released by its own entries: a failed one is undone whole and left out")}};
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        if (allowed(f.path, allow)) continue;
        const auto fns = f.functions();
        for (const Token& t : f.tokens) {
            if (t.kind != Token::Identifier || t.text != QLatin1String("releasedHere")) continue;
            // A use outside every function body is reported too, with "?" in place of the name.
            // The tests that guard calls skip such places, since a declaration there does nothing.
            const auto* in = functionAt(fns, t.offset);
            if (in && (allowedIn(f, in->qualified, allow) || allowedIn(f, in->name, allow))) continue;
            found.push_back({f.path, t.line, t.text + QStringLiteral(" in ") + (in ? in->qualified : QStringLiteral("?"))});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// A road apart escapes every failure around it: only an item standing alone in a loop of items,
// and what a unit does once it has ended, run so; each named here with why, by any name.
TEST(ReleaseGate, ARoadApartOnlyWhereAnItemStandsAlone)
{
    // Only the two files that declare and make the call are freed whole. Any other use is tied to
    // one function, so a second use elsewhere in the same file is still reported.
    const std::vector<Allowed> allow{
        {QStringLiteral("src/core/Proc.h"), QStringLiteral("where it is declared")},
        {QStringLiteral("src/core/ErrDesk.cpp"), QStringLiteral("where it is made")},
        {QStringLiteral("src/core/Db.cpp#runAfterUnit"),
         QStringLiteral("a unit's after-commit action, started as the road that queued it stood")},
        {QStringLiteral("src/serology/Module10_worklist.cpp#bgr_arbeitsliste"),
         QStringLiteral("each entry of the DiaMed list: a failed one is undone whole and left out")},
        {QStringLiteral("src/instruments/ortho/Schnittstelle_file.cpp#Export_to_Ortho"),
         QStringLiteral("each order file: a failed step holds back that file alone")},
        {QStringLiteral("src/patients/Module6_store.cpp#datawrite"),
         QStringLiteral("each follow-up of a stored admission (labels, findings, orders), reading what it prints")},
        {QStringLiteral("src/units/frmKonsVerabreicht_due.cpp#frmKonsVerabreicht::sendMessage"),
         QStringLiteral("each message after a record: due in the database until it went, with the reads it carries checked")},
        {QStringLiteral("src/units/frmKonsZuweis_complete.cpp#frmKonsZuweis::completeAfter"),
         QStringLiteral("an assignment's completion after its road failed: its documents on its own reads, no work sheet")},
        {QStringLiteral("src/hospital/exports/PcsFindings.cpp#write_befund_to_pcs"),
         QStringLiteral("each admission's confirmation: only the findings its own whole sending sent")},
        {QStringLiteral("src/units/frmKrtst_commit.cpp#frmKrtst::unitPapers"),
         QStringLiteral("the unit's paper: no reprint, claimed under lock by its due mark, stands on the committed verdict and her "
                        "master, read by key; not gone whole, it stays due")}};
    std::vector<Finding> found;
    int uses = 0;
    for (const SourceFile& f : files()) {
        if (allowed(f.path, allow)) continue;
        const auto fns = f.functions();
        for (const Token& t : f.tokens) {
            if (t.kind != Token::Identifier || t.text != QLatin1String("apart")) continue;
            const auto* in = functionAt(fns, t.offset);
            if (in && (allowedIn(f, in->qualified, allow) || allowedIn(f, in->name, allow))) {
                // Only uses in the functions named above are counted. The files freed whole are
                // skipped earlier, so the declaration itself can't fill the floor at the end.
                ++uses;
                continue;
            }
            found.push_back({f.path, t.line, QStringLiteral("a road apart in ") + (in ? in->qualified : QStringLiteral("?"))});
        }
    }
    EXPECT_GE(uses, 4) << "the roads apart were not found";
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// A release stays on the road it proves: nothing that releases or prints is posted to run later,
// nor run on another thread.
TEST(ReleaseGate, NoReleaseIsPostedOrRunOnAnotherThread)
{
    const QSet<QString> posting{QStringLiteral("singleShot"), QStringLiteral("invokeMethod"), QStringLiteral("async"),
                                QStringLiteral("jthread"), QStringLiteral("thread"), QStringLiteral("create"), QStringLiteral("run")};
    // The words in the group must be the whole identifier, so "release" counts and "releaseLock"
    // does not. The other three count anywhere in a name: "printCounted" and "bgrausweis_druck"
    // both match. Case is ignored throughout.
    const QRegularExpression printing(QStringLiteral("^(release|releasedHere|Released|require|grant|mark)$|druck|print|etik"),
                                      QRegularExpression::CaseInsensitiveOption);
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        const auto& t = f.tokens;
        for (size_t i = 2; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::Identifier || !posting.contains(t[i].text) || !isPunct(t[i + 1], "(")) continue;
            // Only the posting and threading calls: QTimer::singleShot, QMetaObject::invokeMethod,
            // std::thread / std::async / std::jthread, QThread::create, QtConcurrent::run.
            const QString owner = isPunct(t[i - 1], "::") ? t[i - 2].text : QString();
            // singleShot and invokeMethod are telling enough to count with any owner or none.
            // "create" and "run" are common names and count only as QThread::create and
            // QtConcurrent::run; async, thread and jthread need "std" before them. A call such as
            // "Report::run(" is therefore left alone.
            const bool posts = (t[i].text == QLatin1String("singleShot") || t[i].text == QLatin1String("invokeMethod"))
                                   ? true
                                   : (t[i].text == QLatin1String("create") ? owner == QLatin1String("QThread")
                                      : t[i].text == QLatin1String("run")  ? owner == QLatin1String("QtConcurrent")
                                                                           : owner == QLatin1String("std"));
            if (!posts) continue;
            int depth = 0;
            // Everything between the call's parentheses is looked at, the body of a lambda given
            // to it included. Each matching name is a finding of its own, placed at its own line
            // and not at the line of the posting call.
            for (size_t k = i + 1; k < t.size(); ++k) {
                if (isPunct(t[k], "(")) ++depth;
                else if (isPunct(t[k], ")") && --depth == 0) break;
                if (t[k].kind == Token::Identifier && printing.match(t[k].text).hasMatch())
                    found.push_back({f.path, t[k].line, t[k].text + QStringLiteral(" posted by ") + t[i].text});
            }
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The program's loop turns only in src/platform (and the program's own in main): what a loop
// delivers there starts a road of its own, so a handler's release never borrows its opener's.
TEST(ReleaseGate, EventLoopsTurnOnlyThroughThePlatform)
{
    // The list begins with Qt's own types that can run a loop and is widened by the program's
    // dialogs in the next step.
    QStringList loopTypes{QStringLiteral("QEventLoop"), QStringLiteral("QDialog"), QStringLiteral("QMessageBox"),
                          QStringLiteral("QMenu"), QStringLiteral("QFileDialog"), QStringLiteral("QInputDialog"),
                          QStringLiteral("QProgressDialog"), QStringLiteral("QColorDialog"), QStringLiteral("QFontDialog"),
                          QStringLiteral("QPrintDialog"), QStringLiteral("QPageSetupDialog"), QStringLiteral("QErrorMessage"),
                          QStringLiteral("QWizard"), QStringLiteral("QApplication"), QStringLiteral("QCoreApplication"),
                          QStringLiteral("QGuiApplication")};
    const QRegularExpression derived(QStringLiteral("class\\s+(\\w+)[^{;]*:\\s*public\\s+QDialog\\b"));
    // This pass over all files must be finished before the search below begins. A dialog is often
    // declared in one file and run in another, and the patterns built from the list have to know
    // its name by then.
    for (const SourceFile& f : files())
        for (auto m = derived.globalMatch(f.code); m.hasNext();) loopTypes << m.next().captured(1);
    const QString types = loopTypes.join(QLatin1Char('|'));
    // These two patterns collect the names of variables that hold such a type. "QMenu menu(this)"
    // gives "menu" through the first, and "box = new QMessageBox(this)" gives "box" through the
    // second, which also covers a variable declared with auto or in a header.
    const QRegularExpression declared(QStringLiteral("\\b(?:%1)\\s*[*&]?\\s*(\\w+)\\s*[;({=]").arg(types));
    const QRegularExpression made(QStringLiteral("\\b(\\w+)\\s*=\\s*new\\s+(?:%1)\\b").arg(types));
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        if (f.path.startsWith(QLatin1String("src/platform/")) || f.path == QLatin1String("src/app/main.cpp")) continue;
        // The names are gathered anew for each file, so a "menu" in one file doesn't make an
        // unrelated "menu" in another count as a loop.
        QSet<QString> loops;
        for (auto m = declared.globalMatch(f.code); m.hasNext();) loops << m.next().captured(1);
        for (auto m = made.globalMatch(f.code); m.hasNext();) loops << m.next().captured(1);
        const auto& t = f.tokens;
        for (size_t i = 2; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::Identifier) continue;
            const bool called = isPunct(t[i + 1], "(") && (isPunct(t[i - 1], "::") || isPunct(t[i - 1], ".") || isPunct(t[i - 1], "->"));
            // These two deliver events by themselves, so they are reported for any owner, without
            // asking what type stands before them.
            if (called && (t[i].text == QLatin1String("processEvents") || t[i].text == QLatin1String("sendPostedEvents"))) {
                found.push_back({f.path, t[i].line, t[i].text});
                continue;
            }
            if (!isPunct(t[i + 1], "(")) continue;
            // The static boxes turn a loop of their own.
            static const QSet<QString> boxes{QStringLiteral("QMessageBox"), QStringLiteral("QInputDialog"), QStringLiteral("QFileDialog"),
                                             QStringLiteral("QColorDialog"), QStringLiteral("QFontDialog")};
            // A small first letter tells a static function from a type: "QMessageBox::question("
            // is reported, while a constructor or a nested type such as "QFileDialog::Options(" is
            // not.
            if (isPunct(t[i - 1], "::") && boxes.contains(t[i - 2].text) && t[i].text.at(0).isLower()) {
                found.push_back({f.path, t[i].line, t[i - 2].text + QStringLiteral("::") + t[i].text});
                continue;
            }
            // Many types have an exec that runs no event loop, a database query for one. The call
            // is reported only if the name before it is a variable collected above or a loop type
            // itself, as in "QCoreApplication::exec(".
            if (t[i].text != QLatin1String("exec")) continue;
            const bool member = isPunct(t[i - 1], ".") || isPunct(t[i - 1], "->") || isPunct(t[i - 1], "::");
            if (member && (loops.contains(t[i - 2].text) || loopTypes.contains(t[i - 2].text)))
                found.push_back({f.path, t[i].line, t[i - 2].text + QStringLiteral(".exec")});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(ReleaseGate, OnlyAReleaseStepMakesARelease)
{
    std::vector<Finding> found;
    for (const SourceFile& f : files()) {
        if (f.path == QLatin1String("src/core/Proc.h")) continue;
        const auto& t = f.tokens;
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            // Passing a release on is no finding: in "const Released& r" the next token is "&",
            // which fits none of the forms. "Released r(", "Released r =" and "Released{" each
            // make or copy one. A function that returns a Released by value has the form "Released
            // name(" and is reported as well.
            if (t[i].kind != Token::Identifier || t[i].text != QLatin1String("Released")) continue;
            // "Released r(" / "Released r{" / "Released(" / "Released{": a release made here.
            const bool made = isPunct(t[i + 1], "(") || isPunct(t[i + 1], "{") ||
                              (t[i + 1].kind == Token::Identifier && (isPunct(t[i + 2], "(") || isPunct(t[i + 2], "{") || isPunct(t[i + 2], "=")));
            if (made) found.push_back({f.path, t[i].line, QStringLiteral("a release made outside Proc::release")});
        }
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

// The assignment's completion prints its crossmatch work sheet under the release of the road that
// led to it: only its own button starts it as a road of its own, every other caller hands its
// release (none after a failed step).
TEST(ReleaseGate, AnAssignmentCompletesOnItsOwnRoadOnlyFromItsButton)
{
    std::vector<Finding> found;
    int calls = 0;
    for (const SourceFile& f : files()) {
        // The prefix takes in all files of this form. Command3_Click is a name other forms may use
        // too, and theirs have nothing to do with an assignment.
        if (!f.path.startsWith(QLatin1String("src/units/frmKonsZuweis"))) continue;
        const auto fns = f.functions();
        const auto& t = f.tokens;
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            if (t[i].kind != Token::Identifier || t[i].text != QLatin1String("Command3_Click") || !isPunct(t[i + 1], "(")) continue;
            const auto* in = functionAt(fns, t[i].offset);
            // Declarations and the heading of the definition stand outside any body, so what is
            // counted from here on are calls.
            if (!in) continue;
            ++calls;
            // A closing parenthesis straight after the opening one means no release was handed
            // over, so the completion starts a road of its own. Only buildControls, which is where
            // the button is wired, may do that. "Command3_Click(r)" passes from any function.
            if (isPunct(t[i + 2], ")") && in->qualified != QLatin1String("frmKonsZuweis::buildControls"))
                found.push_back({f.path, t[i].line, QStringLiteral("the completion as a road of its own, in ") + in->qualified});
        }
    }
    // Both the button's call and at least one that hands on its release are expected. Fewer than
    // two means that the function or the files have been renamed.
    EXPECT_GE(calls, 2) << "the completion's calls were not found";
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}
