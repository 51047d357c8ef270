// The maker's separate programs, the customer web application and the release of the markers.
#include "core/AnsiFile.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1_services.h"
#include "core/Settings.h"
#include "platform/Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Gives each test an empty record of started programs, the user code 42 and a shared folder of its
// own that is removed with the fixture.
struct Programs : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        platform::clearShellCalls();
        gUserCode = QStringLiteral("42");
        gDaylyPath = shared.path();
    }
    void TearDown() override { settings::applyBuiltIns(); }
    QTemporaryDir shared;
    platform::ScriptedDialogs dialogs;
};

TEST_F(Programs, CommandLinesKeepProgramAndUserCodeApart)
{
    // Blanks at the end of the folder are dropped before the separator is added, so all three
    // spellings lead to one path with a single backslash.
    const struct { const char* folder; const char* program; } cases[] = {
        {"c:\\hm", "c:\\hm\\BGR_VIDIERUNG.exe"},
        {"c:\\hm\\ ", "c:\\hm\\BGR_VIDIERUNG.exe"},
        {"c:\\hm  ", "c:\\hm\\BGR_VIDIERUNG.exe"},
    };
    for (const auto& c : cases) {
        settings::setText(QStringLiteral("WIN7APP_PATH"), QString::fromLatin1(c.folder));
        const services::ProgramCall call = services::validationProgram();
        EXPECT_EQ(call.program, QString::fromLatin1(c.program)) << c.folder;
        // The user code travels as a separate argument, never as part of the program text.
        EXPECT_EQ(call.arguments, QStringList{"42"});
    }
    EXPECT_EQ(services::autologousProgram().program, "c:\\hm\\eigenblut\\hemora_eigenblut.exe");
    // The blank in this path must not split it; as program and arguments are kept apart, no quotes
    // are needed either.
    settings::setText(QStringLiteral("LDGA_SAPCL_EXE"), QStringLiteral("c:\\x y\\sap.exe"));
    EXPECT_EQ(services::sapClearingProgram().program, "c:\\x y\\sap.exe");
    EXPECT_EQ(services::sapClearingProgram().arguments, QStringList{"42"});

    services::mnuSAPCL_Click();
    // Building the calls above started nothing: only the click is recorded. The assert also
    // protects the index below.
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls()[0].kind, "StartProgram");
    EXPECT_EQ(platform::shellCalls()[0].target, localPath(QStringLiteral("c:\\x y\\sap.exe")));
    EXPECT_EQ(platform::shellCalls()[0].arguments, QStringList{"42"});
}

TEST_F(Programs, WebApplicationOpensOnlyAWebAddress)
{
    settings::setText(QStringLiteral("LINDGAU_NETKURS_URL"), QStringLiteral("https://kurs.example.org/"));
    services::NETKURS_Click();
    // A file address must not be opened. The single recorded call proves that this second click
    // started nothing.
    settings::setText(QStringLiteral("LINDGAU_NETKURS_URL"), QStringLiteral("file:///bin/sh"));
    services::NETKURS_Click();
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls()[0].target, "https://kurs.example.org/");
}

TEST_F(Programs, MarkerReleaseDeletesTheDefaultMarkerAndAlwaysConfirms)
{
    // A setting of blanks counts as not set, so the default marker name in the shared folder is
    // used and written back to the setting.
    settings::setText(QStringLiteral("ASTMSERVERCHECKDATEINAME"), QStringLiteral("   "));
    QFile marker(shared.filePath("ASTMSERVER2.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // Closed before the click because Windows does not delete a file that is still open.
    marker.close();
    services::mnuASTMServerFreischalten_Click();
    EXPECT_FALSE(QFile::exists(marker.fileName()));
    EXPECT_EQ(settings::text(QStringLiteral("ASTMSERVERCHECKDATEINAME")), shared.path() + QStringLiteral("\\ASTMSERVER2.txt"));
    services::mnuWaechterprogrammfreischalten_Click();  // no marker there
    const QStringList prompts = platform::script::shownPrompts();
    // One prompt for each click, in the order of the clicks, whether or not a marker was there.
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[0], "ASTMServer ist nun wieder frei geschalten und kann neu gestartet werden");
    EXPECT_EQ(prompts[1], "Hemora-Wächterprogramm ist nun wieder frei geschalten und kann neu gestartet werden");
}

}  // namespace
