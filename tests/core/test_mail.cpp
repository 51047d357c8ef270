// Mail to the ward: the record file, the mail handed to the transfer program or the outbox, and
// the refusal and failure paths.
#include "core/ErrDesk.h"
#include "core/MailLayer.h"
#include "core/Proc.h"
#include "core/mod_sendEmail1.h"
#include "platform/EnvGuard.h"
#include "platform/Platform.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::EnvGuard;

namespace {

// Fixture of the mail tests. The current folder is the temporary one, because the record
// SendMail.dat is written there and read back through dir. It starts with an empty MAIL section,
// so mail goes to the outbox until transferProgram() names a program.
struct Mail : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        useRegistry(QByteArray());
    }
    void TearDown() override
    {
        // Set back before dir is destroyed, so the folder is not removed while it is the current
        // one.
        QDir::setCurrent(cwd);
        platform::ReloadRegistry();
    }
    // mailSection is copied into the file unchanged: the caller quotes the values and ends each
    // line with \r\n.
    void useRegistry(const QByteArray& mailSection)
    {
        QFile f(dir.filePath("machine.reg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\MAIL]\r\n" + mailSection);
        f.close();
        machine.set(f.fileName().toLocal8Bit());
        platform::ReloadRegistry();
    }
    // A stand-in transfer program that keeps the message and ends with the given code.
    void transferProgram(int exitCode)
    {
        // The script writes its arguments to args.txt and its standard input to got.eml, so a
        // missing got.eml means that it was not run. The file is closed and made executable before
        // the registry names it.
        const QString path = dir.filePath("sendmail.sh");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$@\" > \"" + dir.filePath("args.txt").toLocal8Bit() + "\"\ncat > \"" + dir.filePath("got.eml").toLocal8Bit()
                + "\"\nexit " + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        useRegistry("\"PROGRAM\"=\"" + path.toLocal8Bit() + "\"\r\n");
    }
    QByteArray read(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void send(const char* address = "station3@klinik.example")
    {
        mod_sendEmail1::Send_Mail_to_Station(QStringLiteral("4711 Müller Eva"), QString(), QStringLiteral("BG, AK"),
                                             QStringLiteral("2 EK"), QString::fromLatin1(address));
    }

    QTemporaryDir dir;
    QString cwd;
    EnvGuard machine{"HEMORA_REGISTRY"};
    platform::ScriptedDialogs dialogs;
};

// The record is Latin-1, where \xfc is the umlaut; the escape ends there because l is no hex
// digit. The second field is empty, hence the two separators with nothing between them.
const QByteArray kLine = "station3@klinik.example - 4711 M\xfcller Eva -  - BG, AK - 2 EK\r\n";

TEST_F(Mail, WithoutATransferProgramTheMessageGoesToTheOutbox)
{
    send();
    EXPECT_EQ(read("SendMail.dat"), kLine);
    const QStringList files = QDir(platform::ProgramFile("outbox")).entryList({"*.eml"});
    ASSERT_EQ(files.size(), 1);
    QFile f(QDir(platform::ProgramFile("outbox")).filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray m = f.readAll();
    f.close();
    // The outbox is not built from dir, and a message left there would upset the tests that count
    // its files.
    f.remove();
    EXPECT_TRUE(m.startsWith("To: station3@klinik.example\r\nSubject: Hemora-Anforderung\r\n"));
    EXPECT_TRUE(m.endsWith("\r\n\r\n" + kLine));
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_F(Mail, TransferProgramGetsTheMessageWithoutAShell)
{
    transferProgram(0);
    send();
    EXPECT_EQ(read("SendMail.dat"), kLine);
    // The recipient is not among the arguments; it stands in the To line of the message that the
    // program reads from its input.
    EXPECT_EQ(read("args.txt"), QByteArray("-t -i\n"));
    EXPECT_TRUE(read("got.eml").contains("To: station3@klinik.example\r\n"));
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_F(Mail, RefusalAddsTheErrorLineAndTheRecordAgain)
{
    transferProgram(67);
    send();
    // Exit code 67 counts as a refusal: the record, the error line and the record again, without a
    // box. Exit code 1, in the last test, adds nothing to the record and shows a message instead.
    EXPECT_EQ(read("SendMail.dat"), kLine + "FEHLER 287\r\n" + kLine);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // An address the layer cannot take is a refusal too, and never reaches the program.
    QFile::remove(dir.filePath("got.eml"));
    // The address begins like an option of the program and contains a blank. The old got.eml was
    // removed first, so a new one would show that the program was called.
    send("-oQ/tmp x@y");
    EXPECT_FALSE(QFile::exists(dir.filePath("got.eml")));
}

// A notice goes only with its record: a record that could not be written, gone on from, sends none.
TEST_F(Mail, NoNoticeLeavesWithoutItsRecord)
{
    transferProgram(0);
    // Makes step 2 of the routine fail, and the scripted answer goes on with the next step, as a
    // user might. The one shown error proves that the failure took place and that the mail was not
    // missing for another reason.
    Proc::failStepForTest(QStringLiteral("Send_Mail_to_Station"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    send();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("got.eml")));
    EXPECT_TRUE(QDir(platform::ProgramFile("outbox")).entryList({"*.eml"}).isEmpty());
}

TEST_F(Mail, OtherFailureShowsTheAddress)
{
    transferProgram(1);
    send();
    EXPECT_EQ(read("SendMail.dat"), kLine);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Fehler beim Senden an station3@klinik.example aufgetreten"});
}

}  // namespace
