// FrmAutoVueSetting, "Einstellungen für das Ortho AutoVue System": the four AutoVue settings of
// syspara (file writing, language, kind of patient number, order folder) and the test dictionary
// AVTST, one row at a time. Opened by the menu item SETTING, not modal; OK and "Abbrechen" only
// hide it, so a second use of the item brings up the same window. It works on a connection of
// its own, opened when it loads and released when it closes.
#pragma once
#include "core/Db.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hemora {

// The folder list: the folder shown, its way up and its subfolders; a double click opens one.
class FolderList : public QWidget {
public:
    explicit FolderList(QWidget* parent = nullptr);
    // Shows the folder; raises PathNotFound (76) when it does not exist, and keeps the old one.
    void setPath(const QString& path);
    QString path() const { return path_; }
    QListWidget* list() const { return list_; }
    // Opens the entry of row r as a double click does.
    void open(int row);

private:
    void fill();
    QLabel* current_;
    QListWidget* list_;
    QString path_;
};

// The test list: all AVTST rows ordered by TESTID with its own arrows and caption; a change typed
// into the bound boxes is written back by the row's key when the user moves to another row.
class AvtstNavigator : public QWidget {
public:
    struct Row {
        QVariant testId;
        QString stu, name, code, language;
    };
    AvtstNavigator(QWidget* parent = nullptr);
    void bind(db::Database* db, QLabel* id, QLineEdit* stu, QLineEdit* name, QLineEdit* code, QLineEdit* language);
    // Reads the rows anew and shows the first.
    void refresh();
    void moveFirst();
    void movePrevious();  // before the first: the first
    void moveNext();      // past the last: the last
    void moveLast();
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int position() const { return pos_; }
    QString caption() const;
    static QString statement();

private:
    void move(int pos);
    void writeBack();
    void showRow();
    db::Database* db_ = nullptr;
    QLabel* id_ = nullptr;
    QLineEdit *stu_ = nullptr, *name_ = nullptr, *code_ = nullptr, *language_ = nullptr;
    QLabel* caption_;
    std::vector<Row> rows_;
    int pos_ = -1;
};

}  // namespace hemora

class FrmAutoVueSetting : public QWidget {
public:
    explicit FrmAutoVueSetting(QWidget* parent = nullptr);
    ~FrmAutoVueSetting() override;

    void Form_Load();
    void OK_Click();
    void Cancel_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Drive1_Change();
    void Form_Unload();

    hemora::db::Database db;

    QGroupBox* Frame1;
    QLabel *Text_LANG, *Text_PATNRTYP, *Text_Write, *Text_PATH;
    QLineEdit *EDIT_LANG, *EDIT_PATNRTYP, *EDIT_WRITE;
    QComboBox* Drive1;
    hemora::FolderList* Dir1;
    QGroupBox* Tests;
    QLabel *Label5, *Label1, *Label2, *Label3, *Label4;
    QLabel* TestID;
    QLineEdit *Text1, *Text4, *Text2, *Text3;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7;
    hemora::AvtstNavigator* Data1;
    QPushButton *OK, *Cancel;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString setting(const char* parameter, const QString& fallback);
    // The setting, with its row made from the defaults when it is missing.
    void settingWithRow(const char* parameter, QLineEdit* box, const QString& secondDefault);
    // Folder and drive lists to the path; PathNotFound when either cannot take it.
    void showFolder(const QString& path);
    void hideWindow();
};

namespace hemora {
// Registers the window for the menu item SETTING ("AutoVue &Settings").
void registerAutoVueSettingScreen();
}  // namespace hemora
