// The README is a newcomer's page: short, and every page it links is there.
#include "SourceScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Relative link targets of a markdown page: [text](target), without an anchor.
QStringList linksOf(const QString& page)
{
    QStringList out;
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)#\s]+)(#[^)]*)?\))"));
    for (auto it = link.globalMatch(page); it.hasNext();) {
        const QString target = it.next().captured(1);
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
    for (const QString& d : root.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        if (!pages.contains(d))
            pages << d;
    const QDir docs(root.filePath(QStringLiteral("docs")));
    for (const QString& d : docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        pages << QStringLiteral("docs/") + d;
    pages << QStringLiteral("bench/README.md");

    QStringList missing;
    for (const QString& page : pages) {
        const QString dir = QFileInfo(root.filePath(page)).absolutePath();
        for (const QString& target : linksOf(readText(root.filePath(page))))
            if (!QFileInfo::exists(QDir(dir).filePath(target)))
                missing << page + QStringLiteral(" → ") + target;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();

    const QStringList readmeLinks = linksOf(readme);
    for (const char* page : {"docs/demo.md", "docs/screens.md", "docs/reliability.md", "docs/fuzzing.md",
                             "docs/sites.md", "bench/README.md"})
        EXPECT_TRUE(readmeLinks.contains(QLatin1String(page))) << page;
}
