// A site database with the analyser exchange tables, the built-in settings, the ASTM delimiters,
// a fixed clock (30.09.2020 14:05:09) and scripted dialogs.
#pragma once
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Settings.h"
#include "data/WriterTables.h"
#include "instruments/InstrumentTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QDateTime>

namespace hemora::test {

// Sets process-wide state around each database test: the error desk, settings, delimiters, clock
// and dialog script. Derived fixtures call this SetUp first and this TearDown last.
struct AstmDbTest : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // too.
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        gAstmFieldDelim = QStringLiteral("|");
        gAstmComponentDelim = QStringLiteral("^");
        now = QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9));
        // Reads the member at each call, so a test moves the clock by assigning now. TearDown has
        // to unset it, as the lambda holds this.
        clock::setForTest([this] { return now; });
        platform::script::begin();
    }
    void TearDown() override
    {
        platform::script::end();
        clock::setForTest(nullptr);
        settings::applyBuiltIns();
        DbTest::TearDown();
    }

    QDateTime now;
};

}  // namespace hemora::test
