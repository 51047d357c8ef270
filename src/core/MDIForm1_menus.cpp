/*
 * Maps the object name of a menu item to the steps that open its screen, and runs them when the
 * item is chosen. install() connects the actions to run(), which first tries to bring an open
 * window forward, then looks among the service commands and finally in the table of screens. The
 * steps of a table entry go through a Frame, which numbers them for the procedure mechanism or
 * runs them plainly. Screens are addressed by name through the registry, and several share one
 * screen, told apart by a mode or a global variable set along the way.
 */
#include "core/MDIForm1_menus.h"

#include "core/MDIForm1_services.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_locks.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/Globals.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <map>
#include <optional>

namespace hemora::commands {

namespace {

// The stable text of a command's signature, as the procedure mechanism keeps a pointer to it.
const char* signatureOf(const QString& command)
{
    // The static map keeps each text for the life of the program, and its nodes don't move when
    // further commands are added, so a pointer handed out earlier stays valid. "Kons_lief_Click"
    // becomes "[MDIForm1] Private Sub Kons_lief_Click()".
    static std::map<QString, QByteArray> cache;
    auto it = cache.find(command);
    if (it == cache.end())
        it = cache.emplace(command, (QStringLiteral("[MDIForm1] Private Sub ") + command + QStringLiteral("()")).toUtf8()).first;
    return it->second.constData();
}

// The common frame of a command: each step is one unit for the error choice. The five commands
// without the frame run their steps plainly; their failure is reported once for the command.
class Frame {
public:
    Frame(const QString& command, bool framed)
    {
        // One Proc spans all steps of the command and ends with the Frame; without it proc_ stays
        // empty and the other methods take the plain path.
        if (framed) proc_.emplace(signatureOf(command));
    }

    template <class F>
    void operator()(F&& body)
    {
        // Steps are numbered from 1 in the order they actually run, so a skipped branch shifts the
        // later numbers. In the unit assignment the closing idle() is step 4 when the check
        // refuses, but step 8 when the lock is written and the screen opens.
        if (proc_) (*proc_)(++step_, std::forward<F>(body));
        else body();
    }
    // True once the procedure has been left. Code between steps must ask this before it trusts a
    // variable that a step was to fill. For an unframed command it is always false, because there
    // an exception ends the steps directly.
    bool left() const { return proc_ && proc_->left(); }

    void busy() { (*this)([] { Module2::SetHourglass(menus::mainWindow()); }); }
    void idle() { (*this)([] { Module2::ResetHourglass(menus::mainWindow()); }); }
    void yield() { (*this)([] { platform::DoEvents(); }); }
    // The owner is the screen the disabling is recorded under. The lambdas here may capture by
    // reference, since they run before the call returns.
    void off(const char* item, const QString& owner)
    {
        (*this)([&] { menus::disable(QString::fromLatin1(item), owner); });
    }
    // The item stays chosen while its window is open: choosing it again brings that window forward.
    void hold(const char* item, const QString& owner)
    {
        (*this)([&] { menus::holdForWindow(QString::fromLatin1(item), owner); });
    }
    void load(const QString& screen) { (*this)([&] { screens::load(screen); }); }
    void show(const QString& screen) { (*this)([&] { screens::show(screen); }); }
    void mode(const QString& screen, const QString& value) { (*this)([&] { screens::setMode(screen, value); }); }

private:
    std::optional<Proc> proc_;
    int step_ = 0;
};

// The screen name is passed to the steps as a QString, so that helpers can serve several screens;
// a null name arrives as an empty string.
struct Command {
    const char* screen;  // nullptr: the command opens no screen of the registry
    bool framed;
    std::function<void(Frame&, const QString& screen)> steps;
};

// Check, lock, open: the screen opens only after this workstation has written its login for the
// module. Results other than 0 and 4 skip to idle() with nothing written. konszu selects the unit
// assignment, otherwise the crossmatch runs.
void unitAssignmentOrCrossmatch(Frame& f, const QString& screen, bool konszu)
{
    f.busy();
    f.yield();
    short result = 0;
    f([&] { konszu ? Module10::check_konszu_login(result) : Module10::check_krtest_login(result); });
    // result starts at 0, which also means "go on", so a check that broke off before setting it
    // would pass without the left() test.
    if (!f.left() && (result == 0 || result == 4)) {
        bool written = false;
        f([&] { written = konszu ? Module10::write_konszu_login() : Module10::write_krtest_login(); });
        if (written) {
            f([&] {
                // Removed only once the login is written, and only when it exists as a regular
                // file.
                const QString attempts = Module10::LockAttemptFile();
                if (QFileInfo(attempts).isFile()) Module2::DeleteFile(attempts);
            });
            // The two screens differ here: the assignment is shown and its item held, so choosing
            // it again can bring the window forward; the crossmatch is loaded and its item
            // disabled.
            if (konszu) f.show(screen);
            else f.load(screen);
            if (konszu) f.hold("Konservenzuweisung", screen);
            else f.off("Kreuztest", screen);
        } else if (!f.left()) {
            // Another workstation took the module between the check and the write: its check tells
            // the user who holds it now, and the screen stays closed.
            short again = 0;
            // Called for what it tells the user; the value in again isn't used.
            f([&] { konszu ? Module10::check_konszu_login(again) : Module10::check_krtest_login(again); });
        }
    }
    f.idle();
}

// The mode is set before the load, so the screen finds its kind when it starts. The kind is not
// always the item's name: mnuICTSGP passes "Coombs".
void coomb(Frame& f, const QString& screen, const char* kind, const char* item)
{
    f.mode(screen, QString::fromLatin1(kind));
    f.load(screen);
    f.off(item, screen);
}

// The order is the reverse of coomb(): the screen is shown first, then gets its mode, and
// "formstart" runs once the pending events are done. Calling "formstart" before the mode is set
// would start it without knowing whether it is to record or to change.
void motherChild(Frame& f, const QString& screen, const char* mode)
{
    f.busy();
    f.show(screen);
    f.mode(screen, QString::fromLatin1(mode));
    f.yield();
    f([&] { screens::operation(screen, QStringLiteral("formstart")); });
    f.idle();
}

const QHash<QString, Command>& table()
{
    // Built once on the first lookup. The keys are the actions' object names and are compared with
    // regard to case, so "Kons_lief" and "KONS_LIEF" would be two items.
    static const QHash<QString, Command> t = [] {
        QHash<QString, Command> c;
        // KONSERVEN
        c.insert("kons_eingang_manuell", {"frmKonsEin", true, [](Frame& f, const QString& s) {
                     f.busy(); f.show(s); f.off("kons_eingang_manuell", s); f.idle(); }});
        c.insert("Kons_lief", {"frmLiDi", true, [](Frame& f, const QString& s) { f.off("Kons_lief", s); f.show(s); }});
        c.insert("Konservenzuweisung", {"frmKonsZuweis", true, [](Frame& f, const QString& s) {
                     unitAssignmentOrCrossmatch(f, s, true); }});
        c.insert("KONANTIGEN", {"frmAK4KonsZuweis", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.load(s); f.show(s); f.idle(); }});
        // Shares its screen with AUS_BC, so each of the two disables both items. The two globals
        // tell the screen which way it was opened and are set before it is loaded: 0 and "LISTE"
        // here, 1 and "BC" there.
        c.insert("Kons_aus_bereit", {"frmKonsAusgabe", true, [](Frame& f, const QString& s) {
                     f.busy();
                     f([] { screens::runProcedure(QStringLiteral("Module8.Blutban1_check")); });
                     f.yield();
                     f.off("Kons_aus_bereit", s);
                     f.off("AUS_BC", s);
                     f([] { gIssueByBarcode = 0; });
                     f([] { gIssueEntryMode = QStringLiteral("LISTE"); });
                     f.load(s); f.yield(); f.show(s); f.idle(); }});
        c.insert("AUS_BC", {"frmKonsAusgabe", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield();
                     f.off("Kons_aus_bereit", s);
                     f.off("AUS_BC", s);
                     f([] { gIssueByBarcode = 1; });
                     f([] { gIssueEntryMode = QStringLiteral("BC"); });
                     f.show(s); f.idle(); }});
        // Opens the same screen as PAt_auf with gAcuteIssueMode -1. It holds PAt_auf, so that item
        // leads back to the open window, and disables its own. PAt_auf sets the global to 0
        // itself, because a -1 from an earlier acute issue would otherwise remain.
        c.insert("akutaus", {"frmPateinneux1", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield();
                     f([] { gAcuteIssueMode = -1; });
                     f.show(s); f.hold("PAt_auf", s); f.off("akutaus", s); f.idle(); f.yield(); }});
        c.insert("KonsRet", {"frmKonsRetour", true, [](Frame& f, const QString& s) { f.off("KonsRet", s); f.show(s); }});
        // Again a pair on one screen: "L" and "LISTE" here, "B" and "BC" in VERABRETOURB. Both
        // items are disabled, whichever was chosen.
        c.insert("VERABRETOUR", {"frmKonsVerabreicht", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield();
                     f([] { gTransfusionEntryCode = QStringLiteral("L"); });
                     f.off("VERABRETOUR", s); f.off("VERABRETOURB", s);
                     f([] { gTransfusionEntryMode = QStringLiteral("LISTE"); });
                     f.show(s); f.idle(); }});
        c.insert("VERABRETOURB", {"frmKonsVerabreicht", true, [](Frame& f, const QString& s) {
                     f([] { gTransfusionEntryCode = QStringLiteral("B"); });
                     f([] { gTransfusionEntryMode = QStringLiteral("BC"); });
                     f.off("VERABRETOUR", s); f.off("VERABRETOURB", s);
                     f.show(s); }});
        c.insert("konslager", {"frmKonsList", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.show(s); f.off("konslager", s); f.idle(); }});
        c.insert("Kons_anm", {"Frm_Konserven_Anmerkung", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.off("Kons_anm", s); f.show(s); f.idle(); }});
        c.insert("Konservenbestand", {"frmKons_aus", true, [](Frame& f, const QString& s) {
                     f.show(s); f.off("Konservenbestand", s); }});
        c.insert("konsbest", {"fKonsBedarf", true, [](Frame& f, const QString& s) {
                     f.busy(); f.show(s); f.off("konsbest", s); f.idle(); }});
        c.insert("mnuEditKonsStatus", {"FrmEditKonsStatus", true, [](Frame& f, const QString& s) {
                     f.load(s); f.show(s); f.off("mnuEditKonsStatus", s); }});
        // The false marks a command without the frame: a failing load() ends it, and show() is not
        // tried.
        c.insert("MnuKonsedit", {"FrmEditKons", false, [](Frame& f, const QString& s) { f.load(s); f.show(s); }});
        c.insert("mnuExtraLeistungKOnserven", {"FrmEditKonsLeistung", false, [](Frame& f, const QString& s) {
                     f.load(s); f.show(s); }});
        // PATIENT
        c.insert("PAt_auf", {"frmPateinneux1", true, [](Frame& f, const QString& s) {
                     f.busy();
                     f([] { gAcuteIssueMode = 0; });
                     f.yield(); f.load(s); f.show(s); f.hold("PAt_auf", s); f.idle(); f.yield(); }});
        c.insert("PATDAT", {"frmPatListnew", true, [](Frame& f, const QString& s) { f.show(s); f.hold("PATDAT", s); }});
        // ANALYSEN
        c.insert("BGR", {"frmBgranalyse", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.off("BGR", s); f.off("rhesus", s);
                     f([] { gRhFormulaMode = 0; });
                     f.load(s); f.idle(); }});
        c.insert("Kreuztest", {"frmKrtst", true, [](Frame& f, const QString& s) { unitAssignmentOrCrossmatch(f, s, false); }});
        c.insert("akscree", {"frmAkScree", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.off("akscree", s); f.load(s); f.idle(); }});
        c.insert("AKSUCHE", {"frmAntikUnt", true, [](Frame& f, const QString& s) { f.off("AKSUCHE", s); f.load(s); }});
        c.insert("dcoombs", {"frmCoomb", true, [](Frame& f, const QString& s) { coomb(f, s, "DCoombs", "dcoombs"); }});
        c.insert("mcoombs", {"frmCoomb", true, [](Frame& f, const QString& s) { coomb(f, s, "MCoombs", "mcoombs"); }});
        c.insert("IGG_SUB", {"frmCoomb", true, [](Frame& f, const QString& s) { coomb(f, s, "IGG-Subklassen", "IGG_SUB"); }});
        c.insert("DW_SUCHE", {"frmCoomb", true, [](Frame& f, const QString& s) {
                     // The kind written last is the one the screen reads from its start timer.
                     f.mode(s, QStringLiteral("Dweak-Suche"));
                     // Only the exact text "Dweak" replaces the mode; an empty or different
                     // setting leaves "Dweak-Suche".
                     if (settings::text(QStringLiteral("DU_SUCHE")) == QLatin1String("Dweak")) f.mode(s, QStringLiteral("Dweak"));
                     f.load(s);
                     f.off("DW_SUCHE", s); }});
        c.insert("DW_BEST", {"frmCoomb", true, [](Frame& f, const QString& s) { coomb(f, s, "Dweak-Bestimmung", "DW_BEST"); }});
        c.insert("mnuICTSGP", {"frmCoomb", true, [](Frame& f, const QString& s) { coomb(f, s, "Coombs", "mnuICTSGP"); }});
        c.insert("rhesus", {"frmBgranalyse", true, [](Frame& f, const QString& s) {
                     f.busy(); f.off("BGR", s); f.off("rhesus", s);
                     f([] { gRhFormulaMode = -1; });
                     f.load(s);
                     // The caption is replaced after the load and before show(), so the window
                     // appears with the Rh title at once.
                     f([&] { screens::setCaption(s, QStringLiteral("RHESUSFORMEL-BESTIMMUNG")); });
                     f.idle(); f.show(s); }});
        c.insert("BGR_nach", {"FrmBgrDetail", true, [](Frame& f, const QString& s) { f.busy(); f.yield(); f.load(s); f.idle(); }});
        c.insert("ANTIGEN", {"frmAnaAK4Kons", true, [](Frame& f, const QString& s) {
                     f.busy(); f.off("ANTIGEN", s); f.load(s); f.idle(); f.show(s); }});
        c.insert("Thrombo_f", {"frmThromboFunktion", true, [](Frame& f, const QString& s) { f.off("Thrombo_f", s); f.load(s); }});
        c.insert("Hepa_f", {"frmHepaFunktion", true, [](Frame& f, const QString& s) { f.off("Hepa_f", s); f.load(s); }});
        c.insert("DiaMed", {"FrmDiErg", true, [](Frame& f, const QString& s) { f.off("DiaMed", s); f.show(s); }});
        // ROUTINEN
        c.insert("pwdedit", {"frmPasswd", true, [](Frame& f, const QString& s) { f.show(s); f.off("pwdedit", s); }});
        c.insert("KonsHist", {nullptr, true, [](Frame& f, const QString&) { f.off("KonsHist", QString()); }});
        c.insert("KonsDupl", {"frmKtrstDup", true, [](Frame& f, const QString& s) { f.show(s); f.off("KonsDupl", s); }});
        c.insert("mukizu", {"Frm_MutterKind", true, [](Frame& f, const QString& s) { motherChild(f, s, "ERFASSEN"); }});
        c.insert("MuKiAend", {"Frm_MutterKind", true, [](Frame& f, const QString& s) { motherChild(f, s, "AENDERUNG"); }});
        c.insert("EB_LI_DRUCK", {"FrmEBDruck", true, [](Frame& f, const QString& s) { f.off("EB_LI_DRUCK", s); f.show(s); }});
        c.insert("mnuEditSyspara", {"frmsyspara", false, [](Frame& f, const QString& s) {
                     f.load(s); f.off("mnuEditSyspara", s); }});
        c.insert("mnuprinter1", {"frmdrucker2", true, [](Frame& f, const QString& s) { f.load(s); f.show(s); }});
        c.insert("mnudaylist", {"frmdaylist", false, [](Frame& f, const QString& s) { f.load(s); f.show(s); }});
        c.insert("mnuLiTagNr", {"frmLiTagNr", false, [](Frame& f, const QString& s) { f.load(s); f.show(s); }});
        // REAGENZIEN, Berichte, ADMINISTRATION
        c.insert("Rbearbeiten", {"frmReagVerw", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.show(s); f.off("Rbearbeiten", s); f.idle(); }});
        c.insert("Rstatinfo", {"frmReagDruck", true, [](Frame& f, const QString& s) { f.show(s); f.off("Rstatinfo", s); }});
        c.insert("Bbr_VID", {"Frm_BGR_VIDIERUNG_DRUCK", true, [](Frame& f, const QString& s) {
                     f.busy(); f.yield(); f.off("Bbr_VID", s); f.load(s); f.idle(); }});
        c.insert("SETTING", {"FrmAutoVueSetting", true, [](Frame& f, const QString& s) { f.show(s); }});
        return c;
    }();
    return t;
}

// The commands of the main window's own services.
const QHash<QString, std::function<void()>>& serviceCommands()
{
    // These handlers are called directly, without a Frame and without the registry test in run().
    // The three mnuExtratest items lead to one handler that gets their index.
    static const QHash<QString, std::function<void()>> s = {
        {"UEBER", [] { services::UEBER_Click(); }},
        {"Trafu", [] { services::Trafu_Click(); }},
        {"mnuHemoraVidierung", [] { services::mnuHemoraVidierung_Click(); }},
        {"MnuEigenblut", [] { services::MnuEigenblut_Click(); }},
        {"mnuSAPCL", [] { services::mnuSAPCL_Click(); }},
        {"mnuLDGALSM", [] { services::mnuLDGALSM_Click(); }},
        {"NETKURS", [] { services::NETKURS_Click(); }},
        {"mnuASTMServerFreischalten", [] { services::mnuASTMServerFreischalten_Click(); }},
        {"mnuWaechterprogrammfreischalten", [] { services::mnuWaechterprogrammfreischalten_Click(); }},
        {"mnuExtratest_0", [] { mnuExtratest_Click(0); }},
        {"mnuExtratest_1", [] { mnuExtratest_Click(1); }},
        {"mnuExtratest_2", [] { mnuExtratest_Click(2); }},
    };
    return s;
}

QString captionOf(const QString& item)
{
    QAction* a = menus::item(item);
    // Without a matching action the item name itself stands in, so the result isn't empty for a
    // named item.
    return a ? menus::caption(a) : item;
}

// "Kreuztest" gives "Kreuztest_Click" and "BGR" gives "bgr_Click"; "BGR_nach" keeps its spelling,
// since the whole name is compared.
QString handlerName(const QString& item)
{
    // The blood-group item's command is spelled in small letters.
    return (item == QLatin1String("BGR") ? QStringLiteral("bgr") : item) + QStringLiteral("_Click");
}

}  // namespace

// install() connects only the items this accepts, and it looks in the same two tables as run().
bool has(const QString& item) { return table().contains(item) || serviceCommands().contains(item); }

void run(const QString& item)
{
    // Its window is open: it comes forward, and the command (with its lock and its mode) does not run again.
    if (menus::bringForward(item)) return;
    // For an unknown item value() returns an empty std::function, which tests false, and the
    // search goes on in the screen table.
    if (const auto s = serviceCommands().value(item)) {
        s();
        return;
    }
    const auto it = table().constFind(item);
    // An item in neither table is ignored without a message.
    if (it == table().constEnd()) return;
    const QString screen = it->screen ? QString::fromLatin1(it->screen) : QString();
    const QString command = handlerName(item);
    // The start registers every menu's window: a missing one is an error of the program.
    if (!screen.isEmpty() && !screens::isRegistered(screen)) {
        guarded("MDIForm1", command.toLatin1().constData(), [&] { screens::requireRegistered(screen); });
        return;
    }
    // A framed command reports its errors step by step through its own Proc, so it needs no outer
    // catcher.
    if (it->framed) {
        Frame f(command, true);
        it->steps(f, screen);
        return;
    }
    const QByteArray name = command.toLatin1();
    // The plain steps have no Proc, so an exception from one of them skips the rest and is caught
    // here under the command's name.
    guarded("MDIForm1", name.constData(), [&] {
        Frame f(command, false);
        it->steps(f, screen);
    });
}

// Opens frmCoomb with the item's own caption as its mode, so the menu text decides which test the
// screen runs. Index 1 stands for the item "mnuExtratest_1".
void mnuExtratest_Click(short Index)
{
    const QString screen = QStringLiteral("frmCoomb");
    const QString item = QStringLiteral("mnuExtratest_%1").arg(Index);
    if (!screens::isRegistered(screen)) {
        guarded("MDIForm1", "mnuExtratest_Click", [&] { screens::requireRegistered(screen); });
        return;
    }
    Proc p("[MDIForm1] Private Sub mnuExtratest_Click(Index As Integer)", {{"Index", static_cast<int>(Index)}});
    // Trailing blanks of the caption are cut off, as they would otherwise become part of the mode.
    // As in coomb(), the mode is set before the load.
    p(1, [&] { screens::setMode(screen, hemora::vb::rtrim(captionOf(item))); });
    p(2, [&] { screens::load(screen); });
    // Disabled last, under the screen's name as owner, after the load step.
    p(3, [&] { menus::disable(item, screen); });
}

// Registers the core screens first, so they are known before an item can be chosen, then connects
// each action that has a command. It can be called again for the same window without harm to the
// existing connections.
void install(QMainWindow& window)
{
    registerCoreScreens();
    for (QAction* a : menus::items(&window)) {
        const QString name = a->objectName();
        // The property marks an action that is already connected; a second connection would run
        // the command twice for one click. On a new action it is unset and reads as false.
        if (!has(name) || a->property("hemoraCommand").toBool()) continue;
        a->setProperty("hemoraCommand", true);
        // The name is captured by value, as the loop variable is gone when the action fires; the
        // action is also the context, so the connection ends with it.
        QObject::connect(a, &QAction::triggered, a, [name] { run(name); });
    }
}

}  // namespace hemora::commands
