// A typed text is stored as typed: its commas, semicolons and line breaks are blanked only where it
// is written into a file whose fields they separate, never in a screen's field or on its way to a table.
#include "SourceScan.h"

#include <gtest/gtest.h>

using namespace srcscan;

namespace {

const std::vector<Allowed> kWriters = {
    {QStringLiteral("src/data/Module8_texts.cpp"), QStringLiteral("defines the blanking")},
    {QStringLiteral("src/data/Module8_checks.h"), QStringLiteral("declares it")},
    {QStringLiteral("src/hospital/exports/KisBefundFile.cpp"), QStringLiteral("the hospital system's ','-separated findings file")},
};

std::vector<Finding> findings(const std::vector<SourceFile>& files, const std::vector<Allowed>& allow)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (allowed(f.path, allow)) continue;
        for (qsizetype at : callsOf(f, QStringLiteral("commacheck")))
            out.push_back({f.path, f.lineOf(at), QStringLiteral("a typed text blanked outside a separated file's writer")});
    }
    return out;
}

}  // namespace

TEST(TypedTextGate, SeparatorsAreBlankedOnlyInTheSeparatedFilesWriters)
{
    const std::vector<Finding> found = findings(loadAll(QStringLiteral("src")), kWriters);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(TypedTextGate, TheRuleCatchesACallInAScreen)
{
    const std::vector<SourceFile> files{
        parse(QStringLiteral("src/patients/x.cpp"), QStringLiteral("void f(QString& t) { Module8::commacheck(t); }")),
        parse(QStringLiteral("src/patients/y.cpp"), QStringLiteral("// Module8::commacheck(t);\nvoid g() { say(\"commacheck(\"); }")),
    };
    const std::vector<Finding> found = findings(files, kWriters);
    ASSERT_EQ(found.size(), 1u) << describe(found).toStdString();
    EXPECT_EQ(found.front().path, "src/patients/x.cpp");
}
