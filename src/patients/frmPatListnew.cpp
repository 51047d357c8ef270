/*
 * Builds the patient search window with its detail page and runs the parts of it that need no
 * search result. Both pages lie in the same layout cell, so one is hidden whenever the other is to
 * be seen. The constructor builds the pages, connects the signals and then runs Form_Load, which
 * shapes the window from the settings and from the picker flags in the globals. Handlers run their
 * work as numbered steps of a Proc, and a return inside a step leaves that step alone. Form_Unload
 * resets the shared flags and closes the window's database once, on closing or on destruction. The
 * free functions in hemora::patlist decide on plain values and touch no widget.
 */
#include "patients/frmPatListnew.h"

#include "controls/ListView.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "controls/FocusLeave.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_advListView.h"
#include "data/IGoodsInScreen.h"
#include "data/Module8_checks.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace hemora::patlist {

namespace {

// Holds the one Opener in a static made on the first call. It returns a reference, so
// setOpenerForTest replaces the object that later calls of currentOpener read.
Opener& opener()
{
    static Opener o;
    return o;
}

// The numeric value of a short text as the original read it: blanks ignored, an optional sign,
// then digits up to the first other character (0 when there are none).
int leadingNumber(const QString& s)
{
    QString t = s;
    // Blanks go first, wherever they stand, so " 5" and "5 " both give 5. A sign counts only as
    // the first character left after that.
    t.remove(QLatin1Char(' '));
    int i = 0;
    int sign = 1;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        if (t[i] == QLatin1Char('-')) sign = -1;
        ++i;
    }
    // Builds the number digit by digit: "06" gives 0, then 6, and "1x" stops at x with 1. The
    // callers here pass pieces of two characters, so the int cannot overflow.
    int value = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) value = value * 10 + (t[i].unicode() - '0');
    return sign * value;
}

}  // namespace

void setOpenerForTest(Opener o) { opener() = std::move(o); }

// Hands out a copy, so changing the result does not change the opener in use.
Opener currentOpener() { return opener(); }

// Checks the number from left to right, first character, year, month, and stops at the first part
// that fails with the message for the user. The upper-case text is set in every case, the number
// to search with only once the length check has passed. "a9306" passes: A, year 93, month 06.
PnrCheck checkPatientNumber(const QString& typed)
{
    PnrCheck c;
    c.upper = typed.toUpper();
    // The trimmed text is used for the length alone; the number itself keeps its blanks. " A93" is
    // therefore long enough but fails below, because its first character is a blank.
    if (vb::trim(typed).size() < 3) {
        c.message = QStringLiteral("Mindestens Anfangsbuchstabe und Jahr ist einzugeben (z.B. A93)!");
        return c;
    }
    QString nr = c.upper;
    // Two underscores at the end stand for places not filled in, so the number is cut to first
    // character and year: "A93__" becomes "A93", and the month check is then skipped for its
    // length.
    if (nr.endsWith(QLatin1String("__"))) nr = nr.left(3);
    c.searchNumber = nr;
    const QChar first = nr.isEmpty() ? QChar() : nr.at(0);
    // Tested after upper-casing, so small letters pass, while umlauts lie outside A to Z and are
    // refused. A digit is accepted in first place as well as a letter.
    const bool letterOrDigit = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ||
                               (first >= QLatin1Char('0') && first <= QLatin1Char('9'));
    if (!letterOrDigit) {
        c.message = QStringLiteral("Die Patientennummer muß mit einem Buchstaben beginnen!");
        return c;
    }
    // Accepts 10 up to the high bound, or a smaller value if it is written with a leading zero and
    // reaches the low bound. For a month (1 to 12) "06" and "12" pass, while "6", "00" and "13"
    // fail. The low bound has no effect on values from 10 upwards.
    const auto twoDigits = [](const QString& part, int low, int high) {
        const int v = leadingNumber(part);
        return (v >= 10 && v <= high) || (part.startsWith(QLatin1Char('0')) && v >= low && v <= 9);
    };
    if (!twoDigits(nr.mid(1, 2), 0, 99)) {
        c.message = QStringLiteral("Falsche Jahreszahl eingegeben!\r\nDiese muß 2-stellig sein z.B.: 92");
        return c;
    }
    // The month is checked only from five characters on, so "A93" and "A930" pass without one. A
    // wrong month also asks for the focus to go back to the field, which the checks above do not.
    if (vb::trim(nr).size() >= 5 && !twoDigits(nr.mid(3, 2), 1, 12)) {
        c.message = QStringLiteral("Falschen Monatswert eingegeben!\r\nDieser muß 2-stellig sein z.B.: 06");
        c.focusField = true;
    }
    return c;
}

// Joins the parts into an ODBC connect string in a fixed order, each trimmed, with a semicolon at
// the end. An empty part keeps its key, as in "HOST=;". searchIsLocal compares connect strings as
// plain text, so order and spelling matter.
QString hospitalConnect(const QString& dsn, const QString& database, const QString& host, const QString& service,
                        const QString& protocol, const QString& uid, const QString& pwd)
{
    return QStringLiteral("ODBC;DSN=") + vb::trim(dsn) + QStringLiteral(";DB=") + vb::trim(database) + QStringLiteral(";HOST=") +
           vb::trim(host) + QStringLiteral(";SERV=") + vb::trim(service) + QStringLiteral(";PRO=") + vb::trim(protocol) +
           QStringLiteral(";UID=") + vb::trim(uid) + QStringLiteral(";PWD=") + vb::trim(pwd) + QLatin1Char(';');
}

// Decides on 16-bit flags where -1 has all bits set and 0 has none, so the bitwise operators work
// like logical ones. Level 2 with both extras at -1 gives Hide, with one of them at -1 Show, with
// both at 0 Keep. Level 3 gives Show whatever the extras are, but another hospital hides the
// buttons at every level.
EditButtons editButtons(short userLevel, short extraLevel1, short extraLevel2, bool otherHospital)
{
    const qint16 l = userLevel != 3 ? -1 : 0;
    const qint16 e1 = extraLevel1;
    const qint16 e2 = extraLevel2;
    if (static_cast<qint16>(l & e1 & e2) != 0 || otherHospital) return EditButtons::Hide;
    // For level 3, l is 0 and ~l is -1, so the test holds without any extra. For other levels ~l
    // is 0 and the extras alone decide; if both are 0, the buttons stay as they are.
    if (static_cast<qint16>(~l | e1 | e2) != 0) return EditButtons::Show;
    return EditButtons::Keep;
}

}  // namespace hemora::patlist

namespace {

QPushButton* makeButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault on, a focused button would take Enter for itself. Switched off, the key
    // travels up to keyPressEvent of the window, which presses CSuchen_.
    b->setAutoDefault(false);
    return b;
}

// A maxLength of 0 means that no limit is set and the line edit keeps its own default. The parent
// owns the field, as with the other make helpers.
QLineEdit* makeEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// A field at least as wide as a full value of its own, so a squeezed window never cuts a patient
// number: the text, the line edit's margins and its frame as the style draws them.
void holdWhole(QLineEdit* e, const QString& sample)
{
    // Measures with the font and style the field has at this moment, so it must be called after
    // the font is set. A later font change needs another call.
    const QMargins tm = e->textMargins();
    const int text = e->fontMetrics().horizontalAdvance(sample) + 2 * 2 + tm.left() + tm.right() + 2;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    opt.features = QStyleOptionFrame::None;
    // The style adds its frame to the text size through the option filled above, and only the
    // width is taken. It becomes a minimum, so the layout may still make the field wider.
    e->setMinimumWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, e->fontMetrics().height()), e).width());
}

QLabel* makeLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QCheckBox* makeCheck(const char* name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QGroupBox* makeFrame(const char* name, const QString& caption, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Couples visibility and enabling, because click() still works on a button that is hidden but
// enabled. Showing also enables, so a button that must appear greyed needs show() and
// setEnabled(false) instead, as CPatBearbeiten_ gets in Form_Load.
void setShown(QWidget* w, bool on)
{
    w->setVisible(on);
    w->setEnabled(on);
}

// A twips measure of the original layout in pixels (15 twips to the pixel).
constexpr int px(int twips) { return twips / 15; }

}  // namespace

frmPatListnew::frmPatListnew(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Patientendaten"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE0));
    setPalette(pal);
    // The bold font is set before the pages are built, because the builders copy fonts from their
    // widgets and change only size or slant. Set later, it would not reach those copies in the
    // same way.
    QFont f = font();
    f.setBold(true);
    setFont(f);
    buildSearchPage();
    buildDetailPage();
    auto* pages = new QGridLayout(this);
    pages->setContentsMargins(4, 4, 4, 4);
    // Both pages go into cell 0,0 and would lie over each other if both were visible. Form_Load
    // hides the detail page, and CSchliessen2_Click brings the search page back.
    pages->addWidget(Frame1_, 0, 0);
    pages->addWidget(Picture11_, 0, 0);
    // 12870 and 7800 twips give a fixed window of 858 by 520 pixels. Form_Load derives the list's
    // column widths from this width, so the size must be set before it runs.
    setFixedSize(px(12870), px(7800));
    // Connected before Form_Load, so a change made while loading already runs its handler. The
    // steps there that set both Check1_ and gReprintForMpa depend on that order.
    connectSignals();
    Form_Load();
}

frmPatListnew::~frmPatListnew()
{
    // Covers a window that is destroyed without having been closed. The child widgets still exist
    // here, since QWidget's own destructor deletes them later.
    if (!unloaded_) Form_Unload();
}

void frmPatListnew::buildSearchPage()
{
    Frame1_ = new QWidget(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));

    Frame2_ = makeFrame("Frame2", QStringLiteral("Suchfilter"), Frame1_);
    Frame2_->setAutoFillBackground(true);
    QPalette cyan = Frame2_->palette();
    cyan.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    Frame2_->setPalette(cyan);
    QFont italic = Frame2_->font();
    italic.setItalic(true);
    italic.setPointSizeF(9.75);
    // Set before the children are made, so labels and check box take the italic font from the
    // frame. The entry fields are set back further down.
    Frame2_->setFont(italic);

    Label2_ = makeLabel("Label2", QStringLiteral("PatientenNr.:"), Frame2_);
    MaskEdit1_ = makeEdit("MaskEdit1", 8, Frame2_);
    Label3_ = makeLabel("Label3", QStringLiteral("KIS-Nr.:"), Frame2_);
    Text2_ = makeEdit("Text2", 25, Frame2_);
    Combo1_ = new QComboBox(Frame2_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(false);
    Combo1_->setFixedWidth(px(2085));
    Label4_ = makeLabel("Label4", QStringLiteral("Name:"), Frame2_);
    Text3_ = makeEdit("Text3", 20, Frame2_);
    Label5_ = makeLabel("Label5", QStringLiteral("Vorname:"), Frame2_);
    TVname_ = makeEdit("TVname", 0, Frame2_);
    lSVNR_ = makeLabel("lSVNR", QStringLiteral("SVNR:"), Frame2_);
    txtSVNR_ = makeEdit("txtSVNR", 0, Frame2_);
    lGebDat_ = makeLabel("lGebDat", QStringLiteral("GebDat (TT.MM.JJJJ):"), Frame2_);
    txtGDAT_ = makeEdit("txtGDAT", 0, Frame2_);
    CheckBox1_ = makeCheck("CheckBox1", QStringLiteral("Gelöschte Patienten anzeigen"), Frame2_);
    // Its caption whole: the column never squeezes it below its text, measured in the polished
    // font with the overhang of its italic last letter.
    CheckBox1_->ensurePolished();
    {
        const QFontMetrics fm(CheckBox1_->font());
        const QString text = CheckBox1_->text();
        // Tells how far the last letter reaches beyond the text's advance. If the ink ends at
        // pixel 180 and the advance is 178, the overhang is 180 + 1 - 178 = 3 pixels. Ink that
        // ends earlier gives 0 through the max.
        const int overhang = text.isEmpty() ? 0 : std::max(0, fm.tightBoundingRect(text).right() + 1 - fm.horizontalAdvance(text));
        CheckBox1_->setMinimumWidth(CheckBox1_->sizeHint().width() + overhang);
    }
    // The fields keep the window's plain font.
    for (QWidget* w : std::initializer_list<QWidget*>{MaskEdit1_, Text2_, Combo1_, Text3_, TVname_, txtSVNR_, txtGDAT_}) {
        // Starts from the field's own font and changes only slant and size, so the bold of the
        // window stays. This must come before holdWhole, which measures the field with its font.
        QFont plain = w->font();
        plain.setItalic(false);
        plain.setPointSizeF(font().pointSizeF());
        w->setFont(plain);
    }
    // Eight characters, a letter and seven digits as "V2612001".
    holdWhole(MaskEdit1_, QStringLiteral("W8888888"));
    // The digits 8 stand for a full date of ten characters, TT.MM.JJJJ; the field itself has no
    // length limit.
    holdWhole(txtGDAT_, QStringLiteral("88.88.8888"));
    auto* filter = new QGridLayout(Frame2_);
    filter->addWidget(Label2_, 0, 0);
    filter->addWidget(MaskEdit1_, 0, 1);
    filter->addWidget(Label3_, 0, 2);
    filter->addWidget(Text2_, 0, 3);
    filter->addWidget(Combo1_, 0, 4);
    filter->addWidget(Label4_, 1, 0);
    filter->addWidget(Text3_, 1, 1);
    filter->addWidget(Label5_, 1, 2);
    filter->addWidget(TVname_, 1, 3);
    filter->addWidget(lSVNR_, 2, 0);
    filter->addWidget(txtSVNR_, 2, 1);
    filter->addWidget(lGebDat_, 2, 2);
    filter->addWidget(txtGDAT_, 2, 3);
    filter->addWidget(CheckBox1_, 2, 4);

    Frame3_ = makeFrame("Frame3", QStringLiteral("Eigenblut-Etiketten"), Frame1_);
    CmdDruck_ = makeButton("CmdDruck", QStringLiteral("Nachdruck"), Frame3_);
    (new QVBoxLayout(Frame3_))->addWidget(CmdDruck_);
    Frame3_->hide();
    frbgrausweis_ = makeFrame("frbgrausweis", QStringLiteral("Blutgruppenausweis"), Frame1_);
    pbBGRAusweis_ = makeButton("pbBGRAusweis", QStringLiteral("Drucken"), frbgrausweis_);
    (new QVBoxLayout(frbgrausweis_))->addWidget(pbBGRAusweis_);
    frbgrausweis_->hide();

    Picture1_ = new QWidget(Frame1_);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    Picture1_->setFixedWidth(px(3600));
    CBefDrucken_ = makeButton("CBefDrucken", QStringLiteral("BGR Befund Nachdruck"), Picture1_);
    QFont big = CBefDrucken_->font();
    big.setPointSizeF(9.75);
    CBefDrucken_->setFont(big);
    CBefDrucken_->setFixedHeight(px(435));
    Chck_Vorbefund_ = makeCheck("Chck_Vorbefund", QStringLiteral("Alle Vorbefunde berücksichtigen"), Picture1_);
    Check1_ = makeCheck("Check1", QStringLiteral("Befund für MPA nachdrucken"), Picture1_);
    // Stays hidden unless DUKO_BEFUND_DUPLIKAT is 1, 2 or 3, where Form_Load shows it and sets its
    // caption.
    Check1_->hide();
    Frame6_ = new QWidget(Picture1_);
    Frame6_->setObjectName(QStringLiteral("Frame6"));
    pbshowKorvadoc_ = makeButton("pbshowKorvadoc", QStringLiteral("Anzeige Daten Korvadoc"), Frame6_);
    pbStornoKorvadoc_ = makeButton("pbStornoKorvadoc", QStringLiteral("Korvadoc-Befunde stornieren"), Frame6_);
    auto* archive = new QVBoxLayout(Frame6_);
    archive->setContentsMargins(0, 0, 0, 0);
    archive->addWidget(pbshowKorvadoc_);
    archive->addWidget(pbStornoKorvadoc_);
    auto* reprint = new QVBoxLayout(Picture1_);
    reprint->setContentsMargins(0, 0, 0, 0);
    reprint->addWidget(CBefDrucken_);
    reprint->addWidget(Chck_Vorbefund_);
    reprint->addWidget(Check1_);
    reprint->addWidget(Frame6_);
    reprint->addStretch();

    CSuchen_ = makeButton("CSuchen", QStringLiteral("Suchen und &anzeigen"), Frame1_);
    // The search starts disabled, because the fields are empty; searchFieldChanged enables it with
    // the first text.
    CSuchen_->setEnabled(false);
    CPatBearbeiten_ = makeButton("CPatBearbeiten", QStringLiteral("Patienten &bearbeiten"), Frame1_);
    CPatBearbeiten_->setEnabled(false);
    pbPatedit1_ = makeButton("pbPatedit1", QStringLiteral("Patient verlegen"), Frame1_);
    pbPatedit1_->setEnabled(false);
    pbHonorarnote_ = makeButton("pbHonorarnote", QStringLiteral("Honorarnote"), Frame1_);
    setShown(pbHonorarnote_, false);
    pbNachdruckTagetik_ = makeButton("pbNachdruckTagetik", QStringLiteral("Nachdruck Tagesetikette"), Frame1_);
    setShown(pbNachdruckTagetik_, false);
    Command2_ = makeButton("Command2", QStringLiteral("DiaMed Etikette Nachdruck"), Frame1_);
    setShown(Command2_, false);
    CAKUntersuchung_ = makeButton("CAKUntersuchung", QStringLiteral("A&K-Untersuchung"), Frame1_);

    patdat_ = new QWidget(Frame1_);
    patdat_->setObjectName(QStringLiteral("patdat"));
    ListView1_ = new hemora::ListView(QStringLiteral("ListView1"), patdat_);
    auto* list = new QVBoxLayout(patdat_);
    list->setContentsMargins(0, 0, 0, 0);
    list->addWidget(ListView1_);
    patdat_->hide();

    Label1_ = makeLabel("Label1", QStringLiteral("Label1"), Frame1_);
    Label1_->setAlignment(Qt::AlignCenter);
    QFont status = Label1_->font();
    status.setPointSizeF(13.5);
    Label1_->setFont(status);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame2_, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(Frame3_);
    side->addWidget(frbgrausweis_);
    side->addStretch();
    top->addLayout(side);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {CSuchen_, CPatBearbeiten_, pbPatedit1_, pbHonorarnote_, pbNachdruckTagetik_, Command2_, CAKUntersuchung_})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* area = new QGridLayout;
    area->addWidget(patdat_, 0, 0);
    // Shares the cell with the list, so the status text appears centred in the place of the list.
    // Form_Load hides the label and removes its placeholder text.
    area->addWidget(Label1_, 0, 0, Qt::AlignCenter);
    area->setColumnStretch(0, 1);
    area->addWidget(Picture1_, 0, 1);
    auto* page = new QVBoxLayout(Frame1_);
    page->setContentsMargins(0, 0, 0, 0);
    page->addLayout(top);
    page->addLayout(buttons);
    // The factor 1 gives the list area all spare height, while filter and buttons keep their own.
    page->addLayout(area, 1);
}

void frmPatListnew::buildDetailPage()
{
    Picture11_ = new QWidget(this);
    Picture11_->setObjectName(QStringLiteral("Picture11"));

    // Kept in a local variable because nothing else needs it; Picture11_ owns it and deletes it.
    auto* Picture2 = new QWidget(Picture11_);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Pnr_ = makeLabel("Pnr", QString(), Picture2);
    name1_ = makeLabel("name1", QString(), Picture2);
    vorname_ = makeLabel("vorname", QString(), Picture2);
    gebdat_ = makeLabel("gebdat", QString(), Picture2);
    auto* header = new QHBoxLayout(Picture2);
    for (QLabel* l : {Pnr_, name1_, vorname_, gebdat_}) {
        QFont big = l->font();
        big.setPointSizeF(12);
        l->setFont(big);
        header->addWidget(l);
    }
    header->addStretch();

    auto* Picture4 = new QWidget(Picture11_);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    kisnr_ = makeLabel("kisnr", QStringLiteral("KIS Nr.:"), Picture4);
    bgr_ = makeLabel("bgr", QStringLiteral("Blutgruppe"), Picture4);
    Text1_ = makeEdit("Text1", 20, Picture4);
    Text7_ = makeEdit("Text7", 15, Picture4);
    auto* p4 = new QGridLayout(Picture4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->addWidget(kisnr_, 0, 0);
    p4->addWidget(bgr_, 0, 1);
    p4->addWidget(Text1_, 1, 0);
    p4->addWidget(Text7_, 1, 1);

    Text6_ = makeEdit("Text6", 34, Picture11_);
    Text4_ = makeEdit("Text4", 24, Picture11_);
    Text5_ = makeEdit("Text5", 10, Picture11_);
    auto* Picture3 = new QWidget(Picture11_);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    auto* Label7 = makeLabel("Label7", QStringLiteral("SV Nr.:"), Picture3);
    Text8_ = makeEdit("Text8", 10, Picture3);
    auto* p3 = new QHBoxLayout(Picture3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(Label7);
    p3->addWidget(Text8_);
    txtDWLang_ = makeEdit("txtDWLang", 50, Picture11_);
    for (QLineEdit* e : {Text1_, Text4_, Text5_, Text6_, Text7_, Text8_, txtDWLang_}) {
        e->setEnabled(false);
        QPalette cyan = e->palette();
        cyan.setColor(QPalette::Base, QColor(0x00, 0xFF, 0xFF));
        // The fields start disabled, and the style would grey them. Base and text colour are
        // therefore set for the disabled state too, so a record that is only displayed stays black
        // on cyan.
        cyan.setColor(QPalette::Disabled, QPalette::Base, QColor(0x00, 0xFF, 0xFF));
        cyan.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        e->setPalette(cyan);
    }

    Frame5_ = makeFrame("Frame5", QStringLiteral("Geschlecht"), Picture11_);
    // Index 0 is male and index 1 female. The two exclude each other because they share Frame5_ as
    // their parent.
    Option5_[0] = new QRadioButton(QStringLiteral("  männlich"), Frame5_);
    Option5_[0]->setObjectName(QStringLiteral("Option5_0"));
    Option5_[1] = new QRadioButton(QStringLiteral("  weiblich"), Frame5_);
    Option5_[1]->setObjectName(QStringLiteral("Option5_1"));
    auto* sex = new QHBoxLayout(Frame5_);
    sex->addWidget(Option5_[0]);
    sex->addWidget(Option5_[1]);
    // Disabling the group disables both radio buttons with it, so they need no call of their own.
    Frame5_->setEnabled(false);

    frrhposneg_ = makeFrame("frrhposneg", QStringLiteral("RH Pos-Neg Kennung"), Picture11_);
    chkRhPOsNegInfo_ = makeCheck("chkRhPOsNegInfo", QStringLiteral("Empf.  - / Spender +"), frrhposneg_);
    (new QVBoxLayout(frrhposneg_))->addWidget(chkRhPOsNegInfo_);
    frrhposneg_->setEnabled(false);

    Blutgruppe_ = makeFrame("Blutgruppe", QStringLiteral("Blutgruppe"), Picture11_);
    vlxBlutgruppePlus1_ = new hemora::vlxBlutgruppePlus(QStringLiteral("vlxBlutgruppePlus1"), -1, Blutgruppe_);
    vlxRhplus1_ = new hemora::vlxRhplus(QStringLiteral("vlxRhplus1"), -1, Blutgruppe_);
    vlxPosNegNT1_ = new hemora::vlxPosNegNT(QStringLiteral("vlxPosNegNT1"), -1, Blutgruppe_);
    Frame4_ = makeFrame("Frame4", QStringLiteral("Rh-Formel"), Blutgruppe_);
    vlxRhC1_ = new hemora::vlxRhC(QStringLiteral("vlxRhC1"), -1, Frame4_);
    vlxRhD_1_m1_ = new hemora::vlxRhD_1_m(QStringLiteral("vlxRhD_1_m1"), -1, Frame4_);
    vlxRhE1_ = new hemora::vlxRhE(QStringLiteral("vlxRhE1"), -1, Frame4_);
    lDWLang_ = makeLabel("lDWLang", QStringLiteral("Dw Langtext"), Frame4_);
    cmbDWLang_ = new QComboBox(Frame4_);
    cmbDWLang_->setObjectName(QStringLiteral("cmbDWLang"));
    cmbDWLang_->setEditable(true);
    // A placeholder only: Form_Load empties it, and LoadDWLang replaces it with a blank entry if
    // DWLANG is 1.
    cmbDWLang_->setEditText(QStringLiteral("Combo1"));
    setShown(cmbDWLang_, false);
    auto* formula = new QGridLayout(Frame4_);
    formula->addWidget(vlxRhC1_, 0, 0);
    formula->addWidget(vlxRhD_1_m1_, 0, 1);
    formula->addWidget(vlxRhE1_, 0, 2);
    formula->addWidget(lDWLang_, 1, 0);
    formula->addWidget(cmbDWLang_, 1, 1, 1, 2);
    chkRHPosNeg_ = makeCheck("chkRHPosNeg", QStringLiteral("Empf.  - / Spender +"), Blutgruppe_);
    Command1_ = makeButton("Command1", QStringLiteral("Blutgruppe übernehmen"), Blutgruppe_);
    LblBGR_ = makeLabel("LblBGR", QStringLiteral("ccc"), Blutgruppe_);
    QPalette red = LblBGR_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LblBGR_->setPalette(red);
    QFont lblFont = LblBGR_->font();
    lblFont.setPointSizeF(13.5);
    LblBGR_->setFont(lblFont);
    auto* panel = new QGridLayout(Blutgruppe_);
    panel->addWidget(vlxBlutgruppePlus1_, 0, 0);
    panel->addWidget(vlxRhplus1_, 0, 1);
    panel->addWidget(vlxPosNegNT1_, 0, 2);
    panel->addWidget(Frame4_, 1, 0, 1, 3);
    panel->addWidget(chkRHPosNeg_, 2, 0);
    panel->addWidget(LblBGR_, 2, 1);
    panel->addWidget(Command1_, 2, 2);
    Blutgruppe_->hide();

    Frame_Anmerkungen_ = makeFrame("Frame_Anmerkungen", QStringLiteral("Anmerkungen"), Picture11_);
    auto* Label6 = makeLabel("Label6", QStringLiteral("Anmerkungen"), Frame_Anmerkungen_);
    Text_Anm_ = new QPlainTextEdit(Frame_Anmerkungen_);
    Text_Anm_->setObjectName(QStringLiteral("Text_Anm"));
    auto* Label8 = makeLabel("Label8", QStringLiteral("Interne Anmerkungen"), Frame_Anmerkungen_);
    Text_IntAnm_ = new QPlainTextEdit(Frame_Anmerkungen_);
    Text_IntAnm_->setObjectName(QStringLiteral("Text_IntAnm"));
    auto* remarks = new QGridLayout(Frame_Anmerkungen_);
    remarks->addWidget(Label6, 0, 0);
    remarks->addWidget(Text_Anm_, 1, 0);
    remarks->addWidget(Label8, 0, 1);
    remarks->addWidget(Text_IntAnm_, 1, 1);
    Frame_Anmerkungen_->hide();

    Command3_ = makeButton("Command3", QStringLiteral("Mutter/Kind Informationen vorhanden"), Picture11_);
    Command3_->hide();
    cmddde_ = makeButton("cmddde", QStringLiteral("Detailinformationen"), Picture11_);
    CSchliessen2_ = makeButton("CSchliessen2", QStringLiteral("&Schließen"), Picture11_);
    CLoeschen_ = makeButton("CLoeschen", QStringLiteral("&Löschen"), Picture11_);
    CAendern_ = makeButton("CAendern", QStringLiteral("&Ändern"), Picture11_);
    CSpeichern_ = makeButton("CSpeichern", QStringLiteral("S&peichern"), Picture11_);
    CSpeichern_->hide();

    auto* master = new QGridLayout;
    master->addWidget(makeLabel("lblName", QStringLiteral("Name"), Picture11_), 0, 0);
    master->addWidget(Text6_, 0, 1);
    master->addWidget(makeLabel("lblVorname", QStringLiteral("Vorname"), Picture11_), 1, 0);
    master->addWidget(Text4_, 1, 1);
    master->addWidget(makeLabel("lblGebdat", QStringLiteral("Geburtsdatum"), Picture11_), 2, 0);
    master->addWidget(Text5_, 2, 1);
    master->addWidget(Picture3, 3, 0, 1, 2);
    master->addWidget(Picture4, 4, 0, 1, 2);
    master->addWidget(txtDWLang_, 5, 0, 1, 2);
    master->addWidget(Frame5_, 6, 0, 1, 2);
    master->addWidget(frrhposneg_, 7, 0, 1, 2);
    // Row 8 holds no widget and takes the spare height, which keeps the rows above it together at
    // the top.
    master->setRowStretch(8, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(master, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Blutgruppe_);
    right->addWidget(Frame_Anmerkungen_);
    right->addStretch();
    middle->addLayout(right, 1);
    auto* actions = new QHBoxLayout;
    for (QPushButton* b : {Command3_, cmddde_, CLoeschen_, CAendern_, CSpeichern_, CSchliessen2_}) actions->addWidget(b);
    // Put in at position 2, behind Command3_ and cmddde_, so these two stay on the left and the
    // other four buttons move to the right edge.
    actions->insertStretch(2);
    auto* page = new QVBoxLayout(Picture11_);
    page->addWidget(Picture2);
    page->addLayout(middle, 1);
    page->addLayout(actions);
}

void frmPatListnew::connectSignals()
{
    // Connects any signal to a body without arguments: the inner lambda swallows whatever the
    // signal carries and runs the body through guarded under the procedure's name. The name is
    // kept as a bare pointer, so it must be a string literal. With this as context, the connection
    // ends with the window.
    const auto on = [this](auto* sender, auto signal, const char* proc, auto body) {
        connect(sender, signal, this, [proc, body](auto&&...) { hemora::guarded("frmPatListnew", proc, body); });
    };
    on(CSuchen_, &QPushButton::clicked, "CSuchen_Click", [this] { CSuchen_Click(); });
    on(CSchliessen2_, &QPushButton::clicked, "CSchliessen2_Click", [this] { CSchliessen2_Click(); });
    on(CheckBox1_, &QCheckBox::toggled, "CheckBox1_Click", [this] { CheckBox1_Click(); });
    // Keeps the global in step with the box, -1 for ticked and 0 for not. The signal comes on a
    // change only, so setting the box to the state it already has leaves the flag alone.
    connect(Check1_, &QCheckBox::toggled, this, [](bool ticked) { hemora::gReprintForMpa = ticked ? -1 : 0; });
    on(ListView1_, &hemora::ListView::clicked, "ListView1_Click", [this] { ListView1_Click(); });
    on(ListView1_, &hemora::ListView::doubleClicked, "ListView1_DblClick", [this] { ListView1_DblClick(); });
    // Connected by hand, because the handler needs the column number that the helper above would
    // drop.
    connect(ListView1_, &hemora::ListView::columnClicked, this, [this](int c) {
        hemora::guarded("frmPatListnew", "ListView1_ColumnClick", [this, c] { ListView1_ColumnClick(c); });
    });
    // textEdited comes from typing only. The handler calls setText, which does not send it, so it
    // cannot call itself again.
    on(MaskEdit1_, &QLineEdit::textEdited, "MaskEdit1_KeyPress", [this] { MaskEdit1_KeyPress(); });
    for (QLineEdit* e : {MaskEdit1_, Text2_, Text3_})
        on(e, &QLineEdit::textChanged, "searchFieldChanged", [this] { searchFieldChanged(); });
    for (QLineEdit* e : {txtSVNR_, txtGDAT_}) connect(e, &QLineEdit::textChanged, CSuchen_, [this] { CSuchen_->setEnabled(true); });
    // Leaving a field has no signal that fits here, so eventFilter watches these four for
    // FocusOut. MaskEdit1_ needs no such step, as it is upper-cased while typing.
    for (QLineEdit* e : {Text2_, Text3_, TVname_, txtGDAT_}) e->installEventFilter(this);
    connect(Text_Anm_, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText raises textChanged again, but the second run finds the text within the
        // limit and stops. With a limit of 100, a text of 103 characters keeps its first 100. A
        // limit of 0 or less means none; it is read at each change, so Form_Load may set it after
        // the connection was made.
        if (anmMaxLen_ > 0 && Text_Anm_->toPlainText().size() > anmMaxLen_) Text_Anm_->setPlainText(Text_Anm_->toPlainText().left(anmMaxLen_));
    });
    connect(Text_IntAnm_, &QPlainTextEdit::textChanged, this, [this] {
        if (anmMaxLen_ > 0 && Text_IntAnm_->toPlainText().size() > anmMaxLen_)
            Text_IntAnm_->setPlainText(Text_IntAnm_->toPlainText().left(anmMaxLen_));
    });
    connectPanel();
    on(pbBGRAusweis_, &QPushButton::clicked, "pbBGRAusweis_Click", [this] { pbBGRAusweis_Click(); });
    on(CmdDruck_, &QPushButton::clicked, "CmdDruck_Click", [this] { CmdDruck_Click(); });
    on(pbNachdruckTagetik_, &QPushButton::clicked, "pbNachdruckTagetik_Click", [this] { pbNachdruckTagetik_Click(); });
    on(Command2_, &QPushButton::clicked, "Command2_Click", [this] { Command2_Click(); });
    on(CAKUntersuchung_, &QPushButton::clicked, "CAKUntersuchung_Click", [this] { CAKUntersuchung_Click(); });
    on(cmddde_, &QPushButton::clicked, "cmddde_Click", [this] { cmddde_Click(); });
    on(Command3_, &QPushButton::clicked, "Command3_Click", [this] { Command3_Click(); });
    on(pbHonorarnote_, &QPushButton::clicked, "pbHonorarnote_Click", [this] { pbHonorarnote_Click(); });
    on(pbPatedit1_, &QPushButton::clicked, "pbPatedit1_Click", [this] { pbPatedit1_Click(); });
    on(pbshowKorvadoc_, &QPushButton::clicked, "pbshowKorvadoc_Click", [this] { pbshowKorvadoc_Click(); });
    on(pbStornoKorvadoc_, &QPushButton::clicked, "pbStornoKorvadoc_Click", [this] { pbStornoKorvadoc_Click(); });
}

bool frmPatListnew::eventFilter(QObject* watched, QEvent* event)
{
    // masterEvent comes first and may use up the event, in which case neither the leave handlers
    // nor the base class see it.
    if (masterEvent(watched, event)) return true;
    // The type is tested before the cast, since only a FocusOut event may be read as QFocusEvent.
    // The handlers do not consume the event; it goes on to the base class, so the line edit still
    // loses its focus normally.
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Text2_) hemora::guarded("frmPatListnew", "Text2_LostFocus", [this] { Text2_LostFocus(); });
        else if (watched == Text3_) hemora::guarded("frmPatListnew", "text3_lostfocus", [this] { text3_lostfocus(); });
        else if (watched == TVname_) hemora::guarded("frmPatListnew", "TVname_LostFocus", [this] { TVname_LostFocus(); });
        else if (watched == txtGDAT_) hemora::guarded("frmPatListnew", "txtGDAT_LostFocus", [this] { txtGDAT_LostFocus(); });
    }
    return QWidget::eventFilter(watched, event);
}

void frmPatListnew::keyPressEvent(QKeyEvent* e)
{
    // Enter presses the default button, Esc the cancel button, each while it can be pressed.
    QPushButton* target = nullptr;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) target = CSuchen_;
    else if (e->key() == Qt::Key_Escape) target = CAKUntersuchung_;
    if (target) {
        // isVisible is also false while the surrounding page is hidden, so Enter starts no search
        // from the detail page. The key is accepted even when the button cannot be pressed, which
        // keeps it from reaching a parent widget.
        if (target->isVisible() && target->isEnabled()) target->click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmPatListnew::Form_Load()
{
    Proc p("[frmPatListnew] Private Sub Form_Load()");
    // Counts a setting as on only if it is exactly 1; 0, 2 or -1 are off.
    const auto on = [](const char* key) { return settings::integer(QString::fromLatin1(key)) == 1; };
    // True when another screen opened the window to have a patient chosen. The constructor runs
    // Form_Load, so the caller must set the flag before it creates the window; Form_Unload sets it
    // back to 0.
    const bool picker = hemora::gPatListFromAntikUnt != 0 || hemora::gPatListFromKonsEin != 0;
    p(1, [&] { move(1, 1); });
    p(2, [&] { anmMaxLen_ = settings::integer(QStringLiteral("ANM1_MAX_LEN")); });
    p(3, [&] {
        vlxPosNegNT1_->setText(QString());
        vlxRhC1_->setValue(QString());
        vlxRhD_1_m1_->setValue(QString());
        vlxRhE1_->setValue(QString());
        cmbDWLang_->setEditText(QString());
    });
    p(4, [&] { frbgrausweis_->setVisible(on("PRINT_BGRAUSWEIS")); });
    p(5, [&] { Label3_->setText(settings::text(QStringLiteral("BEZ_MAC"))); });
    // The window's own database opens as every screen's does.
    p(6, [&] { dbPatList_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
    p(7, [&] { mod_advListView::SetExtendedStyle(ListView1_->view(), mod_advListView::LVS_EX_FULLROWSELECT); });
    p(8, [&] { vlxPosNegNT1_->setMode(QStringLiteral("KELL")); });
    p(9, [&] {
        // Widths in the proportions of the list's shares, over the list area beside the reprint
        // group; a fill widens a column its values do not fit.
        const int w = width() - px(4200);
        // Shares in the order of the column names below, eight of each, so a new column needs an
        // entry in both. The window is 858 pixels wide and 4200 twips are 280, which leaves 578:
        // PNR gets 34 pixels (34.68 cut off) and NAME 150.
        const double shares[] = {0.06, 0.26, 0.175, 0.075, 0.105, 0.03, 0.05, 0.04};
        QList<int> widths;
        for (double s : shares) widths << static_cast<int>(w * s);
        ListView1_->setColumns({QStringLiteral("PNR"), QStringLiteral("NAME"), QStringLiteral("VORNAME"), QStringLiteral("GEBDATUM"),
                                QStringLiteral("BGR"), QStringLiteral("M/W"), QStringLiteral("SVNR"), QStringLiteral("AKTIV")},
                               widths);
    });
    p(10, [&] {
        Combo1_->clear();
        // The empty first entry lets the box stand on no hospital. Those read in step 15 follow
        // it, so the first row lands at index 1.
        Combo1_->addItem(QString());
    });
    p(11, [&] {
        Picture1_->hide();
        Frame3_->hide();
        Picture11_->hide();
        Label1_->hide();
        Label1_->clear();
    });
    p(12, [&] {
        if (picker) {
            setShown(CPatBearbeiten_, false);
            setShown(CAKUntersuchung_, true);
        } else {
            // Visible but greyed, which setShown cannot do because it switches both together.
            CPatBearbeiten_->show();
            CPatBearbeiten_->setEnabled(false);
            setShown(CAKUntersuchung_, false);
        }
    });
    p(13, [&] {
        // If both flags are set, the second line wins and the caption is "Patient-Eigenblut".
        if (hemora::gPatListFromAntikUnt != 0) CAKUntersuchung_->setText(QStringLiteral("AK-Untersuchung"));
        if (hemora::gPatListFromKonsEin != 0) CAKUntersuchung_->setText(QStringLiteral("Patient-Eigenblut"));
    });
    p(14, [&] {
        if (picker) CheckBox1_->hide();
    });
    p(15, [&] {
        // Ends this step only; the steps after it still run. The query needs dbPatList_, opened in
        // step 6.
        if (!on("GET_FROM_DUKO")) return;
        const db::Recordset rs = dbPatList_.query(
            QStringLiteral("select * from landxrb where hemora_duko = 'B' and aktiv = -1 order by pos"));
        for (const auto& r : rs.rows()) {
            const QVariant v = r.value(rs.indexOf(QStringLiteral("khname")));
            // A NULL name becomes an empty entry instead of being skipped, so the entries stay in
            // line with the rows of the query.
            Combo1_->addItem(v.isNull() ? QString() : v.toString());
        }
        Combo1_->show();
        if (picker) Combo1_->hide();
    });
    p(16, [&] { Frame1_->show(); });
    p(17, [&] {
        switch (settings::integer(QStringLiteral("DUKO_BEFUND_DUPLIKAT"))) {
        case 1:
            Check1_->show();
            Check1_->setText(QStringLiteral("Befund für MPA nachdrucken"));
            break;
        case 2:
            Check1_->show();
            Check1_->setChecked(false);
            // Set after setChecked, whose signal would otherwise overwrite it. The box is unticked
            // while the flag is -1; ticking it and unticking it again brings the flag to 0. Case 3
            // differs only in starting from 0.
            hemora::gReprintForMpa = -1;
            Check1_->setText(QStringLiteral("Befund ans KIS senden"));
            break;
        case 3:
            Check1_->show();
            Check1_->setChecked(false);
            hemora::gReprintForMpa = 0;
            Check1_->setText(QStringLiteral("Befund ans KIS senden"));
            break;
        default:
            break;
        }
    });
    p(18, [&] {
        // Must follow step 17, which may just have shown the box. With no doctor code and
        // BEFUND_LINDGAU on, the user loses the box, but the flag chosen there stays in force.
        if (vb::rtrim(hemora::gUserArztCode).isEmpty() && on("BEFUND_LINDGAU")) {
            // Unticking must not change the flag here.
            const short keep = hemora::gReprintForMpa;
            Check1_->setEnabled(false);
            Check1_->setChecked(false);
            Check1_->hide();
            hemora::gReprintForMpa = keep;
        }
    });
    p(19, [&] {
        // The DiaMed label goes before the daily label, so at most one of the two reprint buttons
        // is shown. In this branch the daily one stays hidden as it was built.
        if (settings::integer(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN")) > 0) {
            setShown(Command2_, true);
        } else if (settings::integer(QStringLiteral("ANZAHL_TAGESETIKETTEN")) > 0) {
            setShown(Command2_, false);
            setShown(pbNachdruckTagetik_, true);
        } else {
            setShown(pbNachdruckTagetik_, false);
        }
    });
    p(20, [&] { setShown(pbHonorarnote_, on("HONORARNOTE")); });
    p(21, [&] {
        // Uses the connection from step 6, so it cannot move ahead of that step.
        if (on("DWLANG")) LoadDWLang(dbPatList_);
    });
    p(22, [&] {
        setShown(chkRHPosNeg_, on("RHPOSNEG"));
        setShown(frrhposneg_, on("RHPOSNEG"));
    });
    p(23, [&] {
        if (on("DW4POS")) vlxRhD_1_m1_->setDw4Pos(settings::integer(QStringLiteral("DW4POS")));
    });
    p(24, [&] {
        if (!on("BEFUND_LINDGAU")) {
            setShown(pbshowKorvadoc_, false);
            setShown(Frame6_, false);
            Combo1_->setFixedWidth(px(2100));
        } else {
            CBefDrucken_->setText(QStringLiteral("Kumulativen Befund drucken"));
            // 550 twips give 36 pixels, as the division drops the rest; the button was built with
            // 29.
            CBefDrucken_->setFixedHeight(px(550));
            setShown(Chck_Vorbefund_, false);
        }
    });
    p(25, [&] { Module2::ResetHourglass(this); });
}

void frmPatListnew::LoadDWLang(hemora::db::Database& db1)
{
    // Emptied first, so another call does not double the entries.
    cmbDWLang_->clear();
    const db::Recordset rs = db1.query(QStringLiteral("select * from DWLang where aktiv = -1 order by pos"));
    for (const auto& r : rs.rows()) {
        const QVariant v = r.value(rs.indexOf(QStringLiteral("DWWert")));
        cmbDWLang_->addItem(v.isNull() ? QString() : v.toString());
    }
    cmbDWLang_->addItem(QStringLiteral(" "));
    // Selects the blank entry just added at the end. With three rows from the table it has index
    // 3, and with none index 0, so the selection is valid in both cases.
    cmbDWLang_->setCurrentIndex(cmbDWLang_->count() - 1);
    cmbDWLang_->setEditText(QStringLiteral(" "));
}

void frmPatListnew::searchFieldChanged()
{
    Proc p("[frmPatListnew] Private Sub MaskEdit1_Change()");
    p(1, [&] {
        // Enabled first and taken back if all three fields are blank. Text of blanks alone counts
        // as empty, so it does not allow a search.
        CSuchen_->setEnabled(true);
        if (vb::trim(MaskEdit1_->text()).isEmpty() && vb::trim(Text2_->text()).isEmpty() && vb::trim(Text3_->text()).isEmpty())
            CSuchen_->setEnabled(false);
    });
}

void frmPatListnew::MaskEdit1_KeyPress()
{
    Proc p("[frmPatListnew] Private Sub MaskEdit1_KeyPress(keyascii As Integer)", {{"keyascii", 0}});
    p(1, [&] {
        const QString typed = MaskEdit1_->text();
        if (typed == typed.toUpper()) return;
        const int cursor = MaskEdit1_->cursorPosition();
        // setText puts the cursor at the end, so its position is saved and restored; otherwise a
        // letter typed into the middle would throw the user out of place. The early return above
        // leaves text alone that is already in capitals.
        MaskEdit1_->setText(typed.toUpper());
        MaskEdit1_->setCursorPosition(cursor);
    });
}

void frmPatListnew::Text2_LostFocus()
{
    Proc p("[frmPatListnew] Private Sub Text2_LostFocus()");
    // Upper-cases only; unlike the name field, blanks at the ends are kept.
    p(1, [&] { Text2_->setText(Text2_->text().toUpper()); });
}

void frmPatListnew::text3_lostfocus()
{
    Proc p("[frmPatListnew] Private Sub text3_lostfocus()");
    p(1, [&] { Text3_->setText(vb::trim(Text3_->text().toUpper())); });
}

void frmPatListnew::TVname_LostFocus()
{
    Proc p("[frmPatListnew] Private Sub TVname_LostFocus()");
    p(1, [&] {
        QString t = TVname_->text().toUpper();
        TVname_->setText(t);
        // Names of one character skip namencheck and are only upper-cased. Longer ones are written
        // back as t stands after the call.
        if (t.size() > 1) {
            Module8::namencheck(t);
            TVname_->clear();
            TVname_->setText(t);
        }
    });
}

void frmPatListnew::txtGDAT_LostFocus()
{
    QString t = txtGDAT_->text();
    if (vb::rtrim(t).isEmpty()) return;
    short err = 0;
    Module8::datum_check(t, err);
    // Only a date without an error is written back. Otherwise the text stays as typed and the user
    // can correct it.
    if (err == 0) txtGDAT_->setText(t);
}

void frmPatListnew::CheckBox1_Click()
{
    Proc p("[frmPatListnew] Private Sub CheckBox1_Click()");
    // Ticking or unticking searches again at once, so the list follows the box without a press of
    // the search button.
    p(1, [&] { CSuchen_Click(); });
}

void frmPatListnew::CSchliessen2_Click()
{
    Proc p("[frmPatListnew] Private Sub CSchliessen2_Click()");
    p(1, [&] {
        // Closes the detail page only; the window stays open with its search fields as they were.
        Frame1_->show();
        Picture11_->hide();
    });
    p(2, [&] {
        Text_Anm_->clear();
        Text_IntAnm_->clear();
    });
    p(3, [&] {
        // The same values are emptied as in step 3 of Form_Load, so the blood group panel does not
        // carry one patient's entries over to the next.
        vlxPosNegNT1_->setText(QString());
        vlxRhC1_->setValue(QString());
        vlxRhD_1_m1_->setValue(QString());
        vlxRhE1_->setValue(QString());
    });
    p(4, [&] {
        cmbDWLang_->setEditText(QString());
        cmbDWLang_->hide();
        lDWLang_->hide();
    });
}

int frmPatListnew::MakeConnection(short clientlinkmode)
{
    Proc p("[frmPatListnew] Private Function MakeConnection(clientlinkmode As Integer) As Integer",
           {{"clientlinkmode", static_cast<int>(clientlinkmode)}});
    int result = 0;
    p(1, [&] {
        const short r = Module10::CreateLink(Pnr_, QStringLiteral("pat_data"), QStringLiteral("frm_pat_data"), QStringLiteral("Text1"),
                                             clientlinkmode);
        // Only 282 is passed on to the caller; any other outcome of CreateLink is reported as 0.
        // The result also starts at 0.
        result = r == 282 ? 282 : 0;
    });
    return result;
}

void frmPatListnew::closeEvent(QCloseEvent* e)
{
    // Runs before the base class handles the event, so flags and database are dealt with even if
    // the window object lives on after closing.
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmPatListnew::Form_Unload()
{
    if (unloaded_) return;
    // Set before the work starts, so a call from the destructor after closeEvent, or one made
    // while unloading, returns at once. It is never set back here, so an object unloads once.
    unloaded_ = true;
    Proc p("[frmPatListnew] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] {
        // These globals outlive the window. Left set, the picker flags would make the next window
        // open as a picker too.
        hemora::gPatListFromAntikUnt = 0;
        hemora::gPatListFromKonsEin = 0;
        hemora::gReprintForMpa = 0;
    });
    p(2, [&] { Module2::ResetHourglass(this); });
    // The menu item comes back through the registry when the window has closed.
    p(3, [&] {
        // The connection may never have been opened, so it is closed only if it is set.
        if (dbPatList_.isSet()) dbPatList_.close();
    });
}

// Compares the two connect strings character by character, so a different order or spelling counts
// as another database even if it leads to the same one.
bool frmPatListnew::searchIsLocal() const { return sSuchConnect_ == hemora::gDbConnect; }
