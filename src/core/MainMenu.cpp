/*
 * Builds the main window's menus from one constant table and keeps the text of its status line.
 * build turns each row into a submenu or an action and stamps it with a name and a running number,
 * by which items and item find it again later. The status line grows from say, sayToo, sayAhead
 * and sayPrinted: they change the shared text and tip, then showSaid puts both on the label.
 * Whether a note joins the text or starts anew depends on a flag that an application-wide event
 * filter clears at the next key or click.
 */
#include "core/MainMenu.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QCoreApplication>
#include <QEvent>
#include <QStatusBar>
#include <algorithm>

namespace hemora::menus {

namespace {
// clang-format off
constexpr ItemDef kTree[] = {
    {"Programm", "", u"PRO&GRAMM", true, true},  // 1
    {"Ende", "Programm", u"&Beenden", true, true},  // 2
    {"Konserven", "", u"&KONSERVEN", true, true},  // 3
    {"Konsein_allg", "Konserven", u"Konserveneingang", true, true},  // 4
    {"kons_eingang_manuell", "Konsein_allg", u"Konserveneingang manuell", true, true},  // 5
    {"Kons_lief", "Konsein_allg", u"Konserveneingang Lieferscheindiskette", false, true},  // 6
    {"Konservenzuweisung", "Konserven", u"Konserven&zuweisung", true, true},  // 7
    {"KONANTIGEN", "Konserven", u"Konservenzuweisung zur Antigenbestimmung", true, true},  // 8
    {"nix6", "Konserven", u"-------------------------", true, true},  // 9
    {"Kons_aus_bereit", "Konserven", u"Ausgabe bereitgestellter Konserven", true, true},  // 10
    {"AUS_BC", "Konserven", u"Ausgabe bereitgestellter Konserven BARCODE", true, true},  // 11
    {"akutaus", "Konserven", u"Akuter Konservenausgang", false, false},  // 12
    {"nix_1", "Konserven", u"-------------------------", true, true},  // 13
    {"KonsRet", "Konserven", u"Konserven Retour ", false, false},  // 14
    {"nix1_2", "Konserven", u"-------------------------", false, false},  // 15
    {"VERABRETOUR", "Konserven", u"Konserven Verabreicht/Retour", true, true},  // 16
    {"VERABRETOURB", "Konserven", u"Konserven Verabreicht/Retour Barcode", true, true},  // 17
    {"nix2", "Konserven", u"-------------------------", true, true},  // 18
    {"konslager", "Konserven", u"Konservenbestand", true, true},  // 19
    {"nix3", "Konserven", u"-------------------------", false, true},  // 20
    {"Kons_anm", "Konserven", u"Konserven Anmerkung", false, false},  // 21
    {"Konservenbestand", "Konserven", u"Konserven &Bestandsprüfung", false, true},  // 22
    {"nix4", "Konserven", u"-------------------------", false, false},  // 23
    {"Trafu", "Konserven", u"Transfusionsrückmeldung starten", false, false},  // 24
    {"nix5", "Konserven", u"-------------------------", false, false},  // 25
    {"konsbest", "Konserven", u"Konserven&bestellung", false, false},  // 26
    {"mnunix6", "Konserven", u"-------------------------", false, false},  // 27
    {"mnuEditKonsStatus", "Konserven", u"Konservenstatus ändern", false, false},  // 28
    {"MnuKonsedit", "Konserven", u"Konservendaten ändern", true, true},  // 29
    {"mnuExtraLeistungKOnserven", "Konserven", u"Extraleistung Konserven", false, false},  // 30
    {"mnunix7", "Konserven", u"-------------------------", true, true},  // 31
    {"mnuLDGALSM", "Konserven", u"Lieferschein-Modul", true, true},  // 32
    {"PATIENT", "", u"&PATIENT", true, true},  // 33
    {"PAt_auf", "PATIENT", u"Patientenaufnahme", true, true},  // 34
    {"PATDAT", "PATIENT", u"Patientendaten", true, true},  // 35
    {"Analysen", "", u"&ANALYSEN", true, true},  // 36
    {"BGR", "Analysen", u"Blutgruppenbestimmung", true, true},  // 37
    {"Kreuztest", "Analysen", u"K&reuztest", true, true},  // 38
    {"akscree", "Analysen", u"Antikörper Suchtest", true, true},  // 39
    {"AKSUCHE", "Analysen", u"A&K-Differenzierung", true, true},  // 40
    {"dcoombs", "Analysen", u"Direkter Coombs", true, true},  // 41
    {"mcoombs", "Analysen", u"Monospezifischer Coombs", true, true},  // 42
    {"IGG_SUB", "Analysen", u"IGG-Subklassen", false, false},  // 43
    {"DW_SUCHE", "Analysen", u"Dweak Suche", false, false},  // 44
    {"DW_BEST", "Analysen", u"Dweak Bestimmung", false, false},  // 45
    {"mnuICTSGP", "Analysen", u"ICT/SGP", true, true},  // 46
    {"k_agg", "Analysen", u"Kälteagglutinine", false, true},  // 47
    {"rhesus", "Analysen", u"Analyse Rhesusformel", false, false},  // 48
    {"BGR_nach", "Analysen", u"Blutgruppe Ergebnis Nacherfassung", false, false},  // 49
    {"ANTIGEN", "Analysen", u"Blutprodukt Antigenbestimmung", false, false},  // 50
    {"Thrombo_f", "Analysen", u"Thrombo-Funktionstest", false, true},  // 51
    {"Hepa_f", "Analysen", u"Heparintest", false, true},  // 52
    {"mnuExtratest_0", "Analysen", u"Extratest", false, false},  // 53
    {"mnuExtratest_1", "Analysen", u"ET2", false, false},  // 54
    {"mnuExtratest_2", "Analysen", u"ET3", false, false},  // 55
    {"DiaMed", "Analysen", u"DiaMed-Datenübernahme", false, false},  // 56
    {"Routinen", "", u"&ROUTINEN", true, true},  // 57
    {"OpenModul", "Routinen", u"Geöffnete Module", true, true},  // 58
    {"pwdedit", "Routinen", u"Passwort ändern", true, true},  // 59
    {"KonsHist", "Routinen", u"Konserven Historie", false, false},  // 60
    {"KonsDupl", "Routinen", u"Konserven Befund Duplikat", false, false},  // 61
    {"PatZus", "Routinen", u"Patienten Zusammenführen", false, false},  // 62
    {"mukizu", "Routinen", u"Mutter-Kind-Zuordnung", false, false},  // 63
    {"MuKiAend", "Routinen", u"Mutter-Kind-Änderung", false, false},  // 64
    {"EB_LI_DRUCK", "Routinen", u"Eigenblutspender Listendruck", false, false},  // 65
    {"mnuEditSyspara", "Routinen", u"Ändern Systemparameter", false, false},  // 66
    {"mnuprinter1", "Routinen", u"Druckerauswahl", true, true},  // 67
    {"mnudaylist", "Routinen", u"Tagesübersicht", true, true},  // 68
    {"mnuLiTagNr", "Routinen", u"Liste Tagesnummern", true, true},  // 69
    {"mnuSAPCL", "Routinen", u"SAP Clearingstelle", true, true},  // 70
    {"mnuASTMServerFreischalten", "Routinen", u"ASTMServer für Blutdepot freischalten", false, false},  // 71
    {"mnuWaechterprogrammfreischalten", "Routinen", u"Wächterprogramm für Blutdepot freischalten", false, false},  // 72
    {"Reagenz", "", u"R&EAGENZIEN", false, true},  // 73
    {"Rbearbeiten", "Reagenz", u"Bearbeiten", true, true},  // 74
    {"Rstatinfo", "Reagenz", u"Statusinformation", true, true},  // 75
    {"Berichte", "", u"&Berichte", false, false},  // 76
    {"Bbr_VID", "Berichte", u"Blutgruppen-Vidierung", true, true},  // 77
    {"mnuHemoraVidierung", "", u"HEMORA-VIDIERUNG", false, false},  // 78
    {"NETKURS", "", u"NETKURS", false, false},  // 79
    {"MnuEigenblut", "", u"EIGENBLUT", false, false},  // 80
    {"UEBER", "", u"&ÜBER", true, true},  // 81
    {"ADMIN", "", u"ADMINISTRATIO&N", false, true},  // 82
    {"SETTING", "ADMIN", u"AutoVue &Settings", true, true},  // 83
};
// clang-format on

const char* const kOrder = "hemoraMenuOrder";
// Holds a separator's dashes, since the action itself carries no text; caption reads them back.
const char* const kSeparatorCaption = "hemoraSeparatorCaption";
// Becomes null by itself when the window is destroyed, so the functions below test it instead of
// keeping a dangling pointer.
QPointer<QMainWindow> g_main;
// The text last said, kept here even while there is no main window; the label is only its display.
QString g_said;
QString g_tip;
// The line belongs to the action that said it until the person's next key or click: a later
// action's note starts its own line.
bool g_actionOpen = false;

// Watches the whole application and only takes note: it returns false, so each event goes on to
// its receiver.
struct NextAction : QObject {
    bool eventFilter(QObject*, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        // ShortcutOverride counts too, because a key that triggers a shortcut may never arrive as
        // a KeyPress.
        if (t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::ShortcutOverride) g_actionOpen = false;
        return false;
    }
};

// The status line: a label of its own in the bar, two lines high from the start, so a line with a
// print note is read whole and the bar never changes height. A status tip (a hovered menu item)
// does not replace it: only the next action's line does.
struct KeepLine : QObject {
    // Returning true swallows the status tip before the main window would show it in the bar;
    // other events pass.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::StatusTip; }
};

// The bar lays out the line's holder, which the line fills: a new text asks the holder, not the
// bar, to lay itself out again (the bar answers that by repainting every panel in it).
struct LineHolder : QWidget {
    using QWidget::QWidget;
    // Null until lineOf has made the label, which is why resizeEvent asks first.
    QLabel* line = nullptr;
    void resizeEvent(QResizeEvent*) override
    {
        if (line) line->setGeometry(rect());
    }
};

// Finds the label by its object name and builds it only when the bar has none, so it can be called
// at any time and the filter at the end is installed once for each label.
QLabel* lineOf(QMainWindow& window)
{
    QStatusBar* bar = window.statusBar();
    if (auto* line = bar->findChild<QLabel*>(QStringLiteral("StatusLine"))) return line;
    auto* holder = new LineHolder(bar);
    holder->setObjectName(QStringLiteral("StatusLineHolder"));
    auto* line = new QLabel(holder);
    holder->line = line;
    line->setObjectName(QStringLiteral("StatusLine"));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->setTextInteractionFlags(Qt::NoTextInteraction);
    // The width hint is ignored, so a long text wraps inside the bar instead of asking for a wider
    // window.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Applies the style before measuring, so that the height below is taken from the font really
    // used.
    line->ensurePolished();
    const QMargins m = line->contentsMargins();
    // Two text lines plus the margins: a line spacing of 16 with margins of 1 above and 1 below
    // gives 34 pixels.
    const int height = 2 * line->fontMetrics().lineSpacing() + m.top() + m.bottom();
    line->setFixedHeight(height);
    holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    holder->setFixedHeight(height);
    bar->insertWidget(0, holder, 1);
    window.installEventFilter(new KeepLine);
    return line;
}

// The line still shows what this action said: a note goes behind it.
bool lineOfThisAction() { return !g_said.isEmpty() && g_actionOpen && (!g_main || lineOf(*g_main)->text() == g_said); }

// Callers set g_said and g_tip first; this shows them and marks the line as belonging to the
// current action.
void showSaid()
{
    // A static's initialiser runs once, so the application gets a single filter however often a
    // line is shown.
    static const bool watching = [] {
        if (!QCoreApplication::instance()) return false;
        QCoreApplication::instance()->installEventFilter(new NextAction);
        return true;
    }();
    (void)watching;
    // Set before the window is asked for, so that notes join the text in the same way when there
    // is no window.
    g_actionOpen = true;
    if (!g_main) return;
    QLabel* line = lineOf(*g_main);
    line->setText(g_said);
    line->setToolTip(g_tip);
    g_main->statusBar()->setToolTip(g_tip);
}

// A row is a submenu when another row names it as parent: "Konsein_allg" has
// "kons_eingang_manuell" below it, while "Trafu" has none and becomes a plain action.
bool hasChildren(const char* name)
{
    return std::any_of(std::begin(kTree), std::end(kTree), [&](const ItemDef& d) { return qstrcmp(d.parent, name) == 0; });
}
}  // namespace

// The span points into the constant table and stays valid as long as the program runs.
std::span<const ItemDef> designTree() { return kTree; }

QMainWindow* mainWindow() { return g_main.data(); }

void build(QMainWindow& window)
{
    // Set before the check for existing items, so a repeated call still changes the main window.
    g_main = &window;
    // The main window builds its menus once; a later call only makes it the main window again.
    if (!items(&window).isEmpty()) return;
    lineOf(window);
    QMenuBar* bar = window.menuBar();
    QHash<QString, QMenu*> menus;
    int order = 0;
    for (const ItemDef& d : kTree) {
        const QString name = QString::fromLatin1(d.name);
        const QString caption = QString::fromUtf16(d.caption);
        // Parents are looked up among the menus made so far, so a row must stand after its parent
        // in the table. A child placed earlier would find no menu and land in the menu bar.
        QMenu* parent = *d.parent ? menus.value(QString::fromLatin1(d.parent)) : nullptr;
        QAction* action = nullptr;
        if (hasChildren(d.name)) {
            QMenu* menu = parent ? parent->addMenu(caption) : bar->addMenu(caption);
            menu->setObjectName(name + QStringLiteral("_menu"));
            menus.insert(name, menu);
            // A submenu is represented by its menu action, so it can be found, hidden and disabled
            // like a plain item.
            action = menu->menuAction();
        } else {
            // A separator is its line only: the style would draw a separator's text beside it too.
            const bool separator = caption == QLatin1String("-------------------------");
            action = new QAction(separator ? QString() : caption, &window);
            action->setSeparator(separator);
            if (separator) action->setProperty(kSeparatorCaption, caption);
            if (parent) parent->addAction(action);
            else bar->addAction(action);
        }
        // The plain name belongs to the action, because item searches by it; the QMenu itself has
        // the name with "_menu" added.
        action->setObjectName(name);
        // The number does two things: it gives the order (Programm 0, Ende 1) and marks the action
        // as one from the table. Actions without it are passed over by items and item.
        action->setProperty(kOrder, order++);
        action->setVisible(d.visible);
        action->setEnabled(d.enabled);
    }
    // Ende goes through the window's close, so a close event that is refused also keeps the window
    // open here.
    if (QAction* ende = item(QStringLiteral("Ende"), &window))
        QObject::connect(ende, &QAction::triggered, &window, [w = &window] { w->close(); });
}

// A null window stands for the main window, and with neither the list is empty. The search runs
// through child objects, whose order is not that of the menus, hence the sort by number.
QList<QAction*> items(const QWidget* window)
{
    const QWidget* w = window ? window : g_main.data();
    QList<QAction*> out;
    if (!w) return out;
    for (QAction* a : w->findChildren<QAction*>())
        if (a->property(kOrder).isValid()) out.append(a);
    std::sort(out.begin(), out.end(), [](QAction* a, QAction* b) { return a->property(kOrder).toInt() < b->property(kOrder).toInt(); });
    return out;
}

// Gives the text as the table has it, also for separators, whose action text is empty. A null
// action gives an empty text.
QString caption(const QAction* action)
{
    if (!action) return QString();
    const QVariant separator = action->property(kSeparatorCaption);
    return separator.isValid() ? separator.toString() : action->text();
}

// Returns null when no window or no such item exists. Should several actions share the name, the
// one with the lowest number wins.
QAction* item(const QString& name, const QWidget* window)
{
    // The first so named in the menus' order, without sorting every item for one name (the
    // log-on window asks for four at each start).
    const QWidget* w = window ? window : g_main.data();
    if (!w) return nullptr;
    QAction* found = nullptr;
    int first = 0;
    for (QAction* a : w->findChildren<QAction*>(name)) {
        const QVariant order = a->property(kOrder);
        // An action of the same name that build did not number is no menu item.
        if (!order.isValid()) continue;
        if (!found || order.toInt() < first) {
            found = a;
            first = order.toInt();
        }
    }
    return found;
}

// Switches both states together, so a hidden item is disabled too. Null is ignored, which lets a
// caller pass on the result of item unchecked.
void show(QAction* action, bool on)
{
    if (!action) return;
    action->setEnabled(on);
    action->setVisible(on);
}

// Starts a new line whatever stood there before, and drops the old tip with it.
void say(const QString& text)
{
    g_said = text;
    g_tip.clear();
    showSaid();
}

// After "A", a note "B" gives "A – B" within the same action; once a key or click has come
// between, the line is just "B".
void sayToo(const QString& note, const QString& tip)
{
    // Appended only to a line of this action still shown: an older store is not named beside a
    // later print.
    const bool append = lineOfThisAction();
    // The test above has to come before this assignment, because it compares the label with the
    // old g_said.
    g_said = append ? g_said + QStringLiteral(" \u2013 ") + note : note;
    if (!append) g_tip.clear();
    // An empty tip leaves the tip of the line it was added to; a line begun anew has already lost
    // the old one.
    if (!tip.isEmpty()) g_tip = tip;
    showSaid();
}

// Puts the text in front of what this action has said, "A" before "B" giving "A – B", and keeps
// the tip. With no line of this action it is a plain say.
void sayAhead(const QString& text)
{
    if (!lineOfThisAction()) {
        say(text);
        return;
    }
    g_said = text + QStringLiteral(" \u2013 ") + g_said;
    showSaid();
}

void sayPrinted(const QString& fileName, const QString& folder)
{
    // "Kein Drucker eingerichtet" once a line; a further print of the same action adds its file.
    static const QString kNote = QStringLiteral("Kein Drucker eingerichtet: Ausdruck gespeichert als ");
    // Two prints of one action, a.pdf and b.pdf, end the line with "a.pdf, b.pdf" after a single
    // note. The tip then names the folder of the later file only.
    if (lineOfThisAction() && g_said.contains(kNote)) {
        g_said += QStringLiteral(", ") + fileName;
        g_tip = folder;
        showSaid();
        return;
    }
    sayToo(kNote + fileName, folder);
}

// Works with the bar's own temporary message and leaves g_said alone, so the line comes back
// unchanged when an empty text clears the message.
void showSimpleText(const QString& text)
{
    if (!g_main) return;
    // One text over the whole bar (its panels and line hidden), or the bar as it was.
    if (text.isEmpty()) g_main->statusBar()->clearMessage();
    else g_main->statusBar()->showMessage(text);
}

// Reads the label itself, and so can differ from said if the label was given another text
// directly. Without a main window both give the stored text.
QString shown()
{
    return g_main ? lineOf(*g_main)->text() : g_said;
}

QString said() { return g_said; }

}  // namespace hemora::menus
