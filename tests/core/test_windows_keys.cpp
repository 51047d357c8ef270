#include "core/Globals.h"
#include "core/Module1_windows.h"
#include "core/mod_advListView.h"
#include "core/mod_sendkeys.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace hemora;
using mod_sendkeys::KeyStroke;

namespace {

KeyStroke key(int vk, bool extended, QChar ch = QChar(), bool shift = false)
{
    KeyStroke k;
    k.vk = vk;
    k.extended = extended;
    k.ch = ch;
    k.shift = shift;
    return k;
}

TEST(Windows, CountAndEnumerate)
{
    gAppWindowCount = 0;
    Module1::CountAppInstances();
    EXPECT_GE(gAppWindowCount, 1);
    gAppWindowCount = 0;
    EXPECT_EQ(Module1::EnumAppWindowsProc({QStringLiteral("ThunderRT5Main"), QStringLiteral("Hemora")}, 0), 1);
    EXPECT_EQ(Module1::EnumAppWindowsProc({QStringLiteral("ThunderRT5Main"), QStringLiteral("hemora")}, 0), 1);
    EXPECT_EQ(Module1::EnumAppWindowsProc({QStringLiteral("Other"), QStringLiteral("Hemora")}, 0), 1);
    EXPECT_EQ(gAppWindowCount, 1);
    gAppWindowCount = 0;
}

TEST(Windows, ReadIniSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texte.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Anmerkung]\r\nGef\xe4\xdf gewechselt\r\n; Kommentar\r\nzweite\r\ndritte=3\r\n[leer]\r\n");
    f.close();
    QStringList lines{QStringLiteral("unchanged")};
    Module1::ReadIniSection(path, QStringLiteral("none"), lines);
    Module1::ReadIniSection(path, QStringLiteral("leer"), lines);
    Module1::ReadIniSection(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("Anmerkung"), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("unchanged")});
    Module1::ReadIniSection(path, QStringLiteral("ANMERKUNG"), lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Gefäß gewechselt"), QStringLiteral("zweite"), QStringLiteral("dritte=3"), QString()}));
}

TEST(Windows, ExtendedStyleIsExactlyTheGivenStyle)
{
    QTreeWidget lvw;
    mod_advListView::SetExtendedStyle(&lvw, 32 | 1);
    EXPECT_EQ(lvw.selectionBehavior(), QAbstractItemView::SelectRows);
    mod_advListView::SetExtendedStyle(&lvw, 32);
    EXPECT_EQ(lvw.property("ExtendedStyle").toLongLong(), 32);
    mod_advListView::SetExtendedStyle(&lvw, 0);
    EXPECT_EQ(lvw.selectionBehavior(), QAbstractItemView::SelectItems);
}

TEST(Keys, KeyStringTable)
{
    const struct { const char* keys; QList<KeyStroke> strokes; } cases[] = {
        {"{END}", {key(0x23, true)}},
        {"{enter}", {key(0x0D, false, QChar('\r'))}},
        {"{BACKSPACE}x", {key(0x08, false, QChar(8)), key(0x58, false, QChar('x'))}},
        {"{F12}{F1}", {key(0x7B, true), key(0x70, true)}},
        {"\t", {key(0x09, false, QChar('\t'))}},
        {"A", {key(0x41, false, QChar('A'), true)}},
        {"+", {key(0x10, true)}},
        {"+a", {key(0x10, true), key(0x41, false, QChar('a'))}},
        {"{DEL}{pgdn}", {key(0x2E, true), key(0x22, true)}},
        {"{POS1}", {key(0x24, true)}},
        {"{NOSUCHKEY}1", {key(0x31, false, QChar('1'))}},
        {"{+}", {key(0, false, QChar('+'))}},
    };
    for (const auto& c : cases) EXPECT_EQ(mod_sendkeys::ParseKeyString(QString::fromLatin1(c.keys)), c.strokes) << c.keys;
}

TEST(Keys, SendKeysTypeIntoTheField)
{
    QLineEdit field(QStringLiteral("12"));
    field.setCursorPosition(0);
    mod_sendkeys::SendKeyString(QStringLiteral("{END}3,5{BACKSPACE}A"), &field);
    EXPECT_EQ(field.text(), QStringLiteral("123,A"));
    EXPECT_FALSE(mod_sendkeys::GetRechnername().isEmpty());
}

}  // namespace
