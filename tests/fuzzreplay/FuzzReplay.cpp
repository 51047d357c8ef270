// Every fuzz target's body on every file of its corpus (tests/fuzz-corpus/<target>/): the seeds
// and each input a fuzzer found once must keep running clean in the normal build.
#include "FuzzTarget.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

QDir corpusRoot() { return QDir(QStringLiteral(HEMORA_FUZZ_CORPUS)); }

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const hemora::fuzz::Target& t : hemora::fuzz::targets()) names.emplace_back(t.name);
    return names;
}

const hemora::fuzz::Target* target(const std::string& name)
{
    for (const hemora::fuzz::Target& t : hemora::fuzz::targets())
        if (name == t.name) return &t;
    return nullptr;
}

class FuzzReplay : public testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EveryCorpusFileRunsClean)
{
    platform::ScriptedDialogs dialogs;
    const hemora::fuzz::Target* t = target(GetParam());
    ASSERT_NE(t, nullptr);
    QString current;
    hemora::fuzz::setUnexpectedErrorHandler([&current](const QString& protocol) {
        ADD_FAILURE() << "error window on " << current.toStdString() << ":\n" << protocol.toStdString();
    });
    hemora::fuzz::setUp();
    const QDir dir(corpusRoot().filePath(QString::fromStdString(GetParam())));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no seeds in " << dir.path().toStdString();
    for (const QString& name : files) {
        current = dir.filePath(name);
        QFile f(current);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << current.toStdString();
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(current.toStdString());
        hemora::fuzz::runOne(t->body, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, testing::ValuesIn(targetNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A corpus folder without its target would never run; a target without seeds starts blind.
TEST(FuzzCorpus, EveryFolderHasItsTargetAndEveryTargetItsFolder)
{
    std::set<std::string> folders;
    for (const QString& d : corpusRoot().entryList(QDir::Dirs | QDir::NoDotAndDotDot)) folders.insert(d.toStdString());
    std::set<std::string> names;
    for (const std::string& n : targetNames()) names.insert(n);
    EXPECT_EQ(folders, names);
}

}  // namespace
