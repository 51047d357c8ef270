/*
 * Edits two things over one database connection: the AutoVue settings, kept as rows of syspara,
 * and the test dictionary AVTST, walked one row at a time. Form_Load opens the connection, reads
 * the dictionary into memory and adds missing settings rows, so it has to run before the handlers.
 * A changed dictionary row is written when the user moves off it or presses the save button,
 * changed settings when OK is pressed. OK and Cancel merely hide the window; closing it gives up
 * the connection.
 */
#include "instruments/ortho/FrmAutoVueSetting.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <limits>

using namespace hemora;
namespace vb = hemora::vb;

namespace {

// The rows a site gets when they are missing: key, description, value.
struct DefaultRow {
    const char* parameter;
    // Read as UTF-8 because of its umlaut. The other two go through fromLatin1 and have to stay
    // plain ASCII.
    const char* description;
    const char* value;
};
constexpr DefaultRow defaultRows[] = {
    {"WRITE", "Soll die ExportDatei geschrieben werden", "1"},
    {"LANG", "Sprache des AutoVueGerätes", "DE"},
    {"PATNRTYP", "Typ der Nummer auf Tube", "1"},
    {"PATH", "Downloadverzeichnis", "C:\\"},
};

// "LANG" becomes "AUTOVUE_LANG", the BEZEICHNUN its row is stored and looked up under.
QString key(const char* parameter) { return QStringLiteral("AUTOVUE_") + QString::fromLatin1(parameter); }

// This platform's first root stands for "C:\".
QString firstRoot()
{
    const QFileInfoList drives = QDir::drives();
    return drives.isEmpty() ? QDir::rootPath() : drives.first().absoluteFilePath();
}

// The drive a path lies on, spelled as QDir lists it, so that showFolder can find it in a box
// filled from the same list. Case is ignored: "c:/data" belongs to "C:/". A path under no listed
// drive, such as a network share on Windows, gets the first root. On Unix the list holds just "/".
QString rootOf(const QString& path)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QFileInfo& d : QDir::drives())
        if (p.startsWith(QDir::cleanPath(d.absoluteFilePath()), Qt::CaseInsensitive)) return d.absoluteFilePath();
    return firstRoot();
}

}  // namespace

// ---- the folder list -------------------------------------------------------------------------

FolderList::FolderList(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("Dir1_path"));
    current_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Dir1_list"));
    l->addWidget(current_);
    l->addWidget(list_);
    // A single click merely selects; path_ changes when a row is double-clicked.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { open(list_->row(item)); });
}

// Checks before it changes anything: a blank path or one that is no folder raises PathNotFound and
// leaves the shown folder as it was. showFolder passes this error on, and Form_Load answers it
// with the first root.
void FolderList::setPath(const QString& path)
{
    const QFileInfo info(localPath(path));
    if (path.trimmed().isEmpty() || !info.isDir()) throw HemoraError(err::PathNotFound);
    path_ = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
    fill();
}

void FolderList::open(int row)
{
    QListWidgetItem* item = list_->item(row);
    // item() gives null for a row outside the list.
    if (!item) return;
    // toString() makes a copy of the path before setPath refills the list, which deletes this
    // item.
    setPath(item->data(Qt::UserRole).toString());
}

void FolderList::fill()
{
    current_->setText(path_);
    list_->clear();
    QDir dir(path_);
    // cdUp() fails at a root, so no ".." is offered there.
    if (dir.cdUp()) {
        auto* up = new QListWidgetItem(QStringLiteral(".."), list_);
        up->setData(Qt::UserRole, dir.absolutePath());
    }
    // dir now stands on the parent, so the subfolders need a QDir of their own.
    const QDir here(path_);
    for (const QString& sub : here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(sub, list_);
        // The full path travels with the item, so ".." and a subfolder open in the same way.
        item->setData(Qt::UserRole, here.absoluteFilePath(sub));
    }
}

// ---- the test list ---------------------------------------------------------------------------

AvtstNavigator::AvtstNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Data1"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto arrow = [&](const char* name, const QString& text, void (AvtstNavigator::*go)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(28);
        // go is captured by value, because the helper's arguments are gone when the click comes.
        connect(b, &QPushButton::clicked, this, [this, go] { guarded("FrmAutoVueSetting", "Data1_Reposition", [&] { (this->*go)(); }); });
        return b;
    };
    l->addWidget(arrow("Data1_first", QStringLiteral("|<"), &AvtstNavigator::moveFirst));
    l->addWidget(arrow("Data1_previous", QStringLiteral("<"), &AvtstNavigator::movePrevious));
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("Data1_caption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFrameShape(QFrame::StyledPanel);
    l->addWidget(caption_, 1);
    l->addWidget(arrow("Data1_next", QStringLiteral(">"), &AvtstNavigator::moveNext));
    l->addWidget(arrow("Data1_last", QStringLiteral(">|"), &AvtstNavigator::moveLast));
}

// refresh() reads the columns by their place in this list, so the order must match there. The sort
// puts the greatest TESTID last, which Command6_Click needs to number a new row. Form_Load also
// shows this text to the user.
QString AvtstNavigator::statement()
{
    return QStringLiteral("SELECT TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE FROM AVTST ORDER BY TESTID");
}

// Keeps pointers and reads nothing yet. The window binds its db member before it is opened;
// Form_Load later assigns the open connection to that same object, so the pointer holds. Has to
// come before refresh() and the moves.
void AvtstNavigator::bind(db::Database* db, QLabel* id, QLineEdit* stu, QLineEdit* name, QLineEdit* code, QLineEdit* language)
{
    db_ = db;
    id_ = id;
    stu_ = stu;
    name_ = name;
    code_ = code;
    language_ = language;
}

QString AvtstNavigator::caption() const { return caption_->text(); }

// Reads the table anew and goes to its first row. Edits still in the boxes are not written first
// but replaced by the row shown.
void AvtstNavigator::refresh()
{
    // Emptied before the query: if that raises, the navigator stands on no row and writeBack() has
    // nothing to write.
    rows_.clear();
    pos_ = -1;
    const db::Recordset rs = db_->query(statement());
    // NULL becomes an empty text, so an untouched box compares equal in writeBack() and causes no
    // update.
    auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    for (const QVariantList& r : rs.rows()) rows_.push_back({r.at(0), text(r.at(1)), text(r.at(2)), text(r.at(3)), text(r.at(4))});
    pos_ = rows_.empty() ? -1 : 0;
    showRow();
}

// Saves the boxes to the row they were filled from, found by the id held in memory and not by the
// label. The texts go in as typed, whereas Command5_Click trims them.
void AvtstNavigator::writeBack()
{
    if (pos_ < 0 || pos_ >= rowCount()) return;
    Row& r = rows_[size_t(pos_)];
    // Browsing without a change costs no update.
    if (stu_->text() == r.stu && name_->text() == r.name && code_->text() == r.code && language_->text() == r.language) return;
    Module2::DBExecute(QStringLiteral("UPDATE AVTST SET STUTESTNAME = ?, TESTNAME = ?, TESTCODE = ?, SPRACHE = ? WHERE TESTID = ?"), *db_,
                       {stu_->text(), name_->text(), code_->text(), language_->text(), r.testId});
    // The memory follows after the update. Should that raise, the row still differs from the boxes
    // and the next move tries again.
    r.stu = stu_->text();
    r.name = name_->text();
    r.code = code_->text();
    r.language = language_->text();
}

void AvtstNavigator::move(int pos)
{
    // Has to run while pos_ is still the old row, since the boxes hold that row's texts. If it
    // raises, the position stays.
    writeBack();
    // A step past either end stays on the end: of three rows, next from index 2 asks for 3 and
    // gets 2. The empty case is split off because std::clamp is undefined when its upper bound,
    // here -1, lies below the lower.
    pos_ = rows_.empty() ? -1 : std::clamp(pos, 0, rowCount() - 1);
    showRow();
}

void AvtstNavigator::moveFirst() { move(0); }
void AvtstNavigator::movePrevious() { move(pos_ - 1); }
void AvtstNavigator::moveNext() { move(pos_ + 1); }
void AvtstNavigator::moveLast() { move(rowCount() - 1); }

// Without rows only the caption changes, so after the first load of an empty table the id label
// still has the "0" from the constructor. The caption gives the number of rows, not the position.
void AvtstNavigator::showRow()
{
    if (pos_ >= 0) {
        const Row& r = rows_[size_t(pos_)];
        id_->setText(r.testId.toString());
        stu_->setText(r.stu);
        name_->setText(r.name);
        code_->setText(r.code);
        language_->setText(r.language);
    }
    caption_->setText(QStringLiteral("Anzahl der Tests: ") + QString::number(rowCount()));
}

// ---- the window ------------------------------------------------------------------------------

FrmAutoVueSetting::FrmAutoVueSetting(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmAutoVueSetting"));
    setWindowTitle(QStringLiteral("Einstellungen für das Ortho AutoVue System"));
    auto* main = new QVBoxLayout(this);

    Frame1 = new QGroupBox(QStringLiteral("Allgemeine Einstellungen - Tabelle SYSPARA"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(Frame1);
    auto label = [](QWidget* parent, const char* name, const QString& caption) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // A limit above 0 caps the input and narrows the box; 0 leaves both alone.
    auto box = [](QWidget* parent, const char* name, int limit) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        if (limit > 0) {
            e->setMaxLength(limit);
            e->setFixedWidth(60);
        }
        return e;
    };
    auto hint = [](QWidget* a, QWidget* b, const char* parameter) {
        const QString tip = QStringLiteral("Parameter: SYSPARA-") + key(parameter);
        a->setToolTip(tip);
        b->setToolTip(tip);
    };
    Text_LANG = label(Frame1, "Text_LANG", QStringLiteral("Sprache"));
    EDIT_LANG = box(Frame1, "EDIT_LANG_0", 2);
    Text_PATNRTYP = label(Frame1, "Text_PATNRTYP", QStringLiteral("Typ PatNr"));
    EDIT_PATNRTYP = box(Frame1, "EDIT_PATNRTYP_1", 1);
    Text_Write = label(Frame1, "Text_Write", QStringLiteral("Datei Schreiben"));
    EDIT_WRITE = box(Frame1, "EDIT_WRITE_0", 1);
    Text_PATH = label(Frame1, "Text_PATH", QStringLiteral("Pfad"));
    Drive1 = new QComboBox(Frame1);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    // Native separators here, because showFolder searches the box for a root written that way.
    for (const QFileInfo& d : QDir::drives()) Drive1->addItem(QDir::toNativeSeparators(d.absoluteFilePath()));
    Dir1 = new FolderList(Frame1);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setMinimumHeight(140);
    hint(Text_LANG, EDIT_LANG, "LANG");
    hint(Text_PATNRTYP, EDIT_PATNRTYP, "PATNRTYP");
    hint(Text_Write, EDIT_WRITE, "WRITE");
    hint(Text_PATH, Drive1, "PATH");
    Dir1->setToolTip(Drive1->toolTip());
    g->addWidget(Text_LANG, 0, 0);
    g->addWidget(EDIT_LANG, 0, 1);
    g->addWidget(Text_PATNRTYP, 1, 0);
    g->addWidget(EDIT_PATNRTYP, 1, 1);
    g->addWidget(Text_Write, 2, 0);
    g->addWidget(EDIT_WRITE, 2, 1);
    g->addWidget(Text_PATH, 0, 2, Qt::AlignTop);
    g->addWidget(Drive1, 0, 3);
    g->addWidget(Dir1, 1, 3, 3, 1);
    g->setColumnStretch(3, 1);
    main->addWidget(Frame1);

    Tests = new QGroupBox(QStringLiteral("Tests und Testcodes"), this);
    Tests->setObjectName(QStringLiteral("Tests"));
    auto* t = new QGridLayout(Tests);
    Label5 = label(Tests, "Label5", QStringLiteral("Datensatzid:"));
    TestID = label(Tests, "TestID", QStringLiteral("0"));
    Label1 = label(Tests, "Label1", QStringLiteral("StuTestName"));
    Text1 = box(Tests, "Text1_0", 0);
    Label2 = label(Tests, "Label2", QStringLiteral("Testname"));
    Text4 = box(Tests, "Text4_1", 0);
    Label3 = label(Tests, "Label3", QStringLiteral("TestCode"));
    Text2 = box(Tests, "Text2", 0);
    Label4 = label(Tests, "Label4", QStringLiteral("Sprache"));
    Text3 = box(Tests, "Text3", 0);
    int r = 0;
    // The fields span columns 1 to 7, one for each button of the row below. After the loop r is 5,
    // the button row, and the navigator goes into row 6.
    for (auto [l, w] : std::initializer_list<std::pair<QLabel*, QWidget*>>{{Label5, TestID}, {Label1, Text1}, {Label2, Text4},
                                                                           {Label3, Text2}, {Label4, Text3}}) {
        t->addWidget(l, r, 0);
        t->addWidget(w, r++, 1, 1, 7);
    }
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Tests);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Command1 = button("Command1", QStringLiteral("<<"));
    Command2 = button("Command2", QStringLiteral("<"));
    Command3 = button("Command3", QStringLiteral(">"));
    Command4 = button("Command4", QStringLiteral(">>"));
    Command5 = button("Command5", QString());
    Command6 = button("Command6", QString());
    Command7 = button("Command7", QString());
    Command5->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Command5->setToolTip(QStringLiteral("Speichern"));
    Command6->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    Command6->setToolTip(QStringLiteral("Neu"));
    Command7->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    Command7->setToolTip(QStringLiteral("Löschen"));
    int c = 0;
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5, Command6, Command7}) t->addWidget(b, r, 1 + c++);
    Data1 = new AvtstNavigator(Tests);
    // The box numbers do not follow the columns: Text4 is the test name, Text2 the code and Text3
    // the language. A swap here would store texts in the wrong column.
    Data1->bind(&db, TestID, Text1, Text4, Text2, Text3);
    t->addWidget(Data1, r + 1, 0, 1, 8);
    main->addWidget(Tests);

    auto* buttons = new QHBoxLayout;
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK_1"));
    hemora::screens::greenButton(OK);
    Cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    Cancel->setObjectName(QStringLiteral("Cancel_0"));
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    main->addLayout(buttons);

    auto on = [this](QPushButton* b, const char* name, void (FrmAutoVueSetting::*handler)()) {
        // The handler's name goes to guarded() as the place of the error. The pointer may be kept,
        // as the names are string literals.
        connect(b, &QPushButton::clicked, this, [this, name, handler] { guarded("FrmAutoVueSetting", name, [&] { (this->*handler)(); }); });
    };
    on(OK, "OK_Click", &FrmAutoVueSetting::OK_Click);
    on(Cancel, "Cancel_Click", &FrmAutoVueSetting::Cancel_Click);
    on(Command1, "Command1_Click", &FrmAutoVueSetting::Command1_Click);
    on(Command2, "Command2_Click", &FrmAutoVueSetting::Command2_Click);
    on(Command3, "Command3_Click", &FrmAutoVueSetting::Command3_Click);
    on(Command4, "Command4_Click", &FrmAutoVueSetting::Command4_Click);
    on(Command5, "Command5_Click", &FrmAutoVueSetting::Command5_Click);
    on(Command6, "Command6_Click", &FrmAutoVueSetting::Command6_Click);
    on(Command7, "Command7_Click", &FrmAutoVueSetting::Command7_Click);
    // activated comes from the user's choice alone. A signal that also fires on setCurrentIndex
    // would make showFolder trigger Drive1_Change and replace the folder just set by the drive's
    // root.
    connect(Drive1, &QComboBox::activated, this, [this] { guarded("FrmAutoVueSetting", "Drive1_Change", [this] { Drive1_Change(); }); });
    resize(620, 560);
}

FrmAutoVueSetting::~FrmAutoVueSetting() = default;

QString FrmAutoVueSetting::setting(const char* parameter, const QString& fallback)
{
    return Schnittstelle::GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QString::fromLatin1(parameter), fallback, db);
}

// Shows a setting and creates its row when there is none. With no AUTOVUE_LANG row the first read
// comes back empty, the row is added with "DE" and read again; secondDefault is just the fallback
// of that second read. A row that exists but is empty leaves the box empty. A null box asks for
// the row alone, as for PATH, which has no edit box.
void FrmAutoVueSetting::settingWithRow(const char* parameter, QLineEdit* box, const QString& secondDefault)
{
    QString value = setting(parameter, QString());
    // A row that stands with an empty value is found by its key: no second row beside it.
    if (value.isEmpty() && !db.scalar(QStringLiteral("SELECT 1 FROM syspara WHERE BEZEICHNUN = ?"), {key(parameter)})) {
        for (const DefaultRow& d : defaultRows)
            if (qstrcmp(d.parameter, parameter) == 0)
                Module2::DBExecute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, BESCHREIBU, WERT, EINHEIT, GRENZEN, AKTIV, DATUM) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                   db,
                                   {key(parameter), QString::fromUtf8(d.description), QString::fromLatin1(d.value), QStringLiteral("STRING"),
                                    QStringLiteral("0"), -1, QStringLiteral("30.04.2001")});
        if (box) value = setting(parameter, secondDefault);
    }
    if (box) box->setText(value);
}

// The folder list goes first, because the drive is worked out from the absolute path it settles
// on. MatchFixedString ignores case. A drive missing from the box raises the same error as a
// missing folder, so one catch in Form_Load covers both.
void FrmAutoVueSetting::showFolder(const QString& path)
{
    Dir1->setPath(path);
    const QString root = QDir::toNativeSeparators(rootOf(Dir1->path()));
    const int i = Drive1->findText(root, Qt::MatchFixedString);
    if (i < 0) throw HemoraError(err::PathNotFound);
    Drive1->setCurrentIndex(i);
}

void FrmAutoVueSetting::Form_Load()
{
    Proc p("[FrmAutoVueSetting] Private Sub Form_Load()");
    // The later steps all read through this connection.
    p.guard(1, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(2, [&] {
        // The list's statement is shown before it is read.
        platform::MsgBox(AvtstNavigator::statement(), platform::vbOKOnly);
        Data1->refresh();
    });
    p(3, [&] { settingWithRow("WRITE", EDIT_WRITE, QStringLiteral("1")); });
    p(4, [&] { settingWithRow("LANG", EDIT_LANG, QStringLiteral("EN")); });
    p(5, [&] { settingWithRow("PATNRTYP", EDIT_PATNRTYP, QStringLiteral("1")); });
    // Adds the row if needed, so that the last step has a path to read.
    p(6, [&] { settingWithRow("PATH", nullptr, QString()); });
    p(7, [&] {
        try {
            // The fallback "1" is not meant as a usable folder: unless one of that name exists, it
            // ends in the catch below.
            showFolder(setting("PATH", QStringLiteral("1")));
        } catch (const HemoraError& e) {
            // Other errors are not about the folder and go on to the step's own handling.
            if (e.number() != err::PathNotFound) throw;
            // The first root stands for "C:\".
            showFolder(firstRoot());
        }
    });
}

// Inside an MDI area the frame has to be hidden, or it would stay behind empty. Hiding sends no
// close event, so the connection and the loaded rows remain.
void FrmAutoVueSetting::hideWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->hide();
    else hide();
}

// Stores the four settings, each in a step of its own. The dictionary is not touched: an edited
// row waits for a move or the save button.
void FrmAutoVueSetting::OK_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub OK_Click(Index As Integer)");
    // An update adds no row; that the four rows exist is Form_Load's work.
    const QString like = QStringLiteral("UPDATE syspara SET WERT = ? WHERE BEZEICHNUN LIKE ?");
    // As typed: an empty box stores an empty value.
    p(1, [&] { Module2::DBExecute(like, db, {EDIT_WRITE->text(), key("WRITE")}); });
    p(2, [&] { Module2::DBExecute(like, db, {EDIT_LANG->text(), key("LANG")}); });
    p(3, [&] { Module2::DBExecute(like, db, {EDIT_PATNRTYP->text(), key("PATNRTYP")}); });
    p(4, [&] {
        QString path = Dir1->path();
        // The folder is stored with a closing separator, so "C:\Data" becomes "C:\Data\". A root
        // such as "C:\" already has one and gets no second.
        if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) path += QDir::separator();
        Module2::DBExecute(like, db, {path, key("PATH")});
    });
    p(5, [&] { hideWindow(); });
}

// Hides the window, then reads the stored settings back over whatever was typed, so they are in
// place if it is shown again. Dictionary rows already written by a move stay written.
void FrmAutoVueSetting::Cancel_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Cancel_Click(Index As Integer)");
    p(1, [&] { hideWindow(); });
    p(2, [&] { EDIT_WRITE->setText(setting("WRITE", QStringLiteral("1"))); });
    p(3, [&] { EDIT_LANG->setText(setting("LANG", QStringLiteral("EN"))); });
    p(4, [&] { EDIT_PATNRTYP->setText(setting("PATNRTYP", QStringLiteral("1"))); });
    p(5, [&] { showFolder(setting("PATH", firstRoot())); });
}

// This and the next three buttons do what the navigator's arrows do. They go through move() too,
// so an edited row is saved before it is left.
void FrmAutoVueSetting::Command1_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command1_Click()");
    p(1, [&] { Data1->moveFirst(); });
}

void FrmAutoVueSetting::Command2_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command2_Click()");
    p(1, [&] { Data1->movePrevious(); });
}

void FrmAutoVueSetting::Command3_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command3_Click()");
    p(1, [&] { Data1->moveNext(); });
}

void FrmAutoVueSetting::Command4_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command4_Click()");
    p(1, [&] { Data1->moveLast(); });
}

// Saves the shown row at once and trimmed, taking the id from the label.
void FrmAutoVueSetting::Command5_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command5_Click()");
    p(1, [&] {
        Module2::DBExecute(QStringLiteral("UPDATE AVTST SET STUTESTNAME = ?, TESTNAME = ?, TESTCODE = ?, SPRACHE = ? WHERE TESTID = ?"), db,
                           {vb::trim(Text1->text()), vb::trim(Text4->text()), vb::trim(Text2->text()), vb::trim(Text3->text()),
                            TestID->text().toInt()});
    });
    // Brings the trimmed texts into memory, so the next move does not take them for a change. The
    // display returns to the first row.
    p(2, [&] { Data1->refresh(); });
}

// Adds an empty dictionary row under the next free number at the end and leaves it on display for
// typing.
void FrmAutoVueSetting::Command6_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command6_Click()");
    // Declared outside the steps because the insert and the display both need it.
    short id = 0;
    p.guard(1, [&] {
        // Saves a pending edit and puts the greatest TESTID in the label: 41 there makes the new
        // row 42.
        Data1->moveLast();
        // An empty dictionary shows the label's "0": its first row is 1.
        const int next = TestID->text().toInt() + 1;
        // TESTID is a 16-bit column, so after 32767 this raises before the number is cut to fit.
        if (next > std::numeric_limits<short>::max()) throw HemoraError(err::Overflow);
        id = static_cast<short>(next);
        TestID->setText(QString::number(id));
    });
    p.guard(2, [&] {
        // The row goes in empty and gets its texts later by an update, from a move or the save
        // button.
        Module2::DBExecute(QStringLiteral("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (?, ?, ?, ?, ?)"), db,
                           {id, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")});
    });
    p(3, [&] {
        TestID->setText(QString::number(id));
        // The new row must be in memory before moveLast() can reach it. The write-back inside
        // moveLast() finds the boxes equal to the first row, which refresh() has just shown, and
        // writes nothing.
        Data1->refresh();
        Data1->moveLast();
        for (QLineEdit* e : {Text1, Text4, Text2, Text3}) e->clear();
        Text1->setFocus();
    });
}

// Deletes the row whose id the label shows, without asking first.
void FrmAutoVueSetting::Command7_Click()
{
    Proc p("[FrmAutoVueSetting] Private Sub Command7_Click()");
    p(1, [&] { Module2::DBExecute(QStringLiteral("DELETE FROM AVTST WHERE TESTID = ?"), db, {TestID->text().toInt()}); });
    p(2, [&] {
        // Reloading comes before the move: it drops the edits of the deleted row, which moveLast()
        // would otherwise try to write back.
        Data1->refresh();
        Data1->moveLast();
    });
}

// Goes to the root of the chosen drive. If that cannot be opened, setPath raises and Dir1 keeps
// its folder, which is the one OK stores.
void FrmAutoVueSetting::Drive1_Change()
{
    Proc p("[FrmAutoVueSetting] Private Sub Drive1_Change()");
    p(1, [&] { Dir1->setPath(Drive1->currentText()); });
}

void FrmAutoVueSetting::Form_Unload()
{
    Proc p("[FrmAutoVueSetting] Private Sub Form_Unload(Cancel As Integer)");
    // An empty Database takes the place of the open one. The handlers need a new Form_Load before
    // they can read or write again.
    p(1, [&] { db = db::Database(); });
}

// Reached by a real close, not by OK or Cancel, which hide the window.
void FrmAutoVueSetting::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

namespace hemora {

void registerAutoVueSettingScreen()
{
    screens::ScreenHooks hooks;
    // The constructor builds the widgets without touching the database; reading waits for the
    // opened hook.
    hooks.create = [] { return new FrmAutoVueSetting; };
    hooks.opened = [](QWidget* w) {
        // A fixed window without minimise and maximise buttons.
        screens::fixedBorder(w);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->adjustSize();
        // The cast relies on the create hook above, which makes this very type. Form_Load comes
        // last, when the frame already has its border and size, because it halts at a message box.
        static_cast<FrmAutoVueSetting*>(w)->Form_Load();
    };
    screens::registerScreen(QStringLiteral("FrmAutoVueSetting"), hooks);
}

}  // namespace hemora
