// The README is a newcomer's page: short, and every page it links is there.
#include "SourceScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened reads as empty text, the same as an empty one, so a caller that
// needs the page must assert that the text isn't empty.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Relative link targets of a markdown page: [text](target), without an anchor.
QStringList linksOf(const QString& page)
{
    QStringList out;
    // The target stops at the first '#', blank or closing parenthesis, so "[a](docs/x.md#top)"
    // gives "docs/x.md". A bare anchor such as "(#top)" gives nothing, because at least one
    // character must stand before the '#'.
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)#\s]+)(#[^)]*)?\))"));
    for (auto it = link.globalMatch(page); it.hasNext();) {
        const QString target = it.next().captured(1);
        // Web and mail targets can't be looked up on disk, so only paths are returned.
        if (!target.contains(QLatin1String("://")) && !target.startsWith(QLatin1String("mailto:")))
            out << target;
    }
    return out;
}

}  // namespace

TEST(Readme, StaysShortAndLinksOnlyPagesThatExist)
{
    const QDir root(srcscan::sourceRoot());
    const QString readme = readText(root.filePath(QStringLiteral("README.md")));
    ASSERT_FALSE(readme.isEmpty());
    EXPECT_LE(readme.count(QLatin1Char('\n')), 150) << "README.md is the newcomer's page; the rest goes to docs/";

    QStringList pages{QStringLiteral("README.md")};
    // README.md already heads the list, and the check keeps it from being read twice.
    for (const QString& d : root.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        if (!pages.contains(d))
            pages << d;
    const QDir docs(root.filePath(QStringLiteral("docs")));
    for (const QString& d : docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        pages << QStringLiteral("docs/") + d;
    pages << QStringLiteral("bench/README.md");

    QStringList missing;
    for (const QString& page : pages) {
        // A link is relative to the folder of the page that holds it, not to the root:
        // "../README.md" in docs/a.md is looked up from docs/.
        const QString dir = QFileInfo(root.filePath(page)).absolutePath();
        for (const QString& target : linksOf(readText(root.filePath(page))))
            if (!QFileInfo::exists(QDir(dir).filePath(target)))
                missing << page + QStringLiteral(" → ") + target;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();

    const QStringList readmeLinks = linksOf(readme);
    // The comparison is by the exact text of the target, so "./docs/demo.md" would not count as
    // "docs/demo.md". That the page exists is checked by the loop above.
    for (const char* page : {"docs/demo.md", "docs/screens.md", "docs/reliability.md", "docs/fuzzing.md",
                             "docs/sites.md", "bench/README.md"})
        EXPECT_TRUE(readmeLinks.contains(QLatin1String(page))) << page;
}

// The benchmarks' page says what each site path times and holds one set of figures, the last run's;
// the runs before it live in the page's history.
TEST(Readme, BenchmarkPageNamesEverySitePathAndHoldsOneRunsFigures)
{
    const QDir root(srcscan::sourceRoot());
    const QString page = readText(root.filePath(QStringLiteral("bench/README.md")));
    ASSERT_FALSE(page.isEmpty());
    EXPECT_LE(page.count(QLatin1Char('\n')), 300) << "bench/README.md: the page of the benchmarks, not their diary";

    // Registered as BENCHMARK(BM_x) or by its name's literal; floors are named by their path's row.
    static const QRegularExpression registered(QStringLiteral(R"re(BENCHMARK\((BM_\w+)\)|"(BM_\w+)")re"));
    QStringList unnamed;
    int seen = 0;
    for (const char* program : {"bench/bench_site_paths.cpp", "bench/bench_site_commits.cpp", "bench/bench_site_waits.cpp"}) {
        const QString source = readText(root.filePath(QLatin1String(program)));
        ASSERT_FALSE(source.isEmpty()) << program;
        for (auto it = registered.globalMatch(source); it.hasNext();) {
            const auto m = it.next();
            // Just one side of the pattern matches at a time, so an empty first group means the
            // name came from a string literal.
            const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            // Floors are skipped before the count, so they can't satisfy the check that benchmarks
            // were found.
            if (name.endsWith(QLatin1String("Floor")))
                continue;
            ++seen;
            // The backticks make the name match whole: a row for `BM_LoadAll` does not stand in
            // for `BM_Load`. A name met again is listed once.
            if (!page.contains(QLatin1Char('`') + name + QLatin1Char('`')) && !unnamed.contains(name))
                unnamed << name;
        }
    }
    EXPECT_GT(seen, 0) << "no site benchmark found: the pattern no longer matches how they register";
    EXPECT_TRUE(unnamed.isEmpty()) << "not on bench/README.md: " << unnamed.join(QStringLiteral(", ")).toStdString();

    // One figures section; a dated heading is a look of a day, which git keeps.
    static const QRegularExpression heading(QStringLiteral(R"(^## (.*)$)"), QRegularExpression::MultilineOption);
    QStringList runs, dated;
    static const QRegularExpression date(QStringLiteral(R"(\(\d{4}-\d{2}-\d{2})"));
    for (auto it = heading.globalMatch(page); it.hasNext();) {
        const QString h = it.next().captured(1);
        // A heading that meets both conditions is still added once, so the count below is one of
        // headings. Deeper headings starting with "###" never get here, since the pattern wants a
        // blank after two signs.
        if (h.contains(QLatin1String("run on both engines"), Qt::CaseInsensitive) || h.startsWith(QLatin1String("Figures")))
            runs << h;
        if (date.match(h).hasMatch())
            dated << h;
    }
    EXPECT_EQ(runs.size(), 1) << runs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dated.isEmpty()) << dated.join(QLatin1Char('\n')).toStdString();
}
