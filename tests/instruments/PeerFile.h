// A file a simulated peer hands over, written as a peer writes it: beside its place under a name no
// taker collects, then renamed in, never over a file already there. A peer holds no release of ours,
// so it keeps clear of hemora::BesideFile.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <stdexcept>

namespace hemora::sim {

class PeerFile {
public:
    explicit PeerFile(const QString& target)
    {
        const QFileInfo at(target);
        for (int n = 0;; ++n) {
            file_.setFileName(at.dir().filePath(QStringLiteral("~%1.%2.peer").arg(at.fileName()).arg(n)));
            if (!file_.exists()) break;
        }
        if (!file_.open(QIODevice::WriteOnly)) throw std::runtime_error("peer file not writable: " + target.toStdString());
    }
    ~PeerFile()
    {
        if (!movedIn_) {
            file_.close();
            file_.remove();
        }
    }
    PeerFile(const PeerFile&) = delete;
    PeerFile& operator=(const PeerFile&) = delete;
    void write(const QByteArray& bytes)
    {
        if (file_.write(bytes) != bytes.size()) throw std::runtime_error("peer file short write");
    }
    // False when `target` is taken (QFile::rename replaces nothing).
    bool tryMoveIn(const QString& target)
    {
        if (file_.isOpen()) {
            file_.flush();
            file_.close();
        }
        if (QFileInfo::exists(target) || !file_.rename(target)) return false;
        movedIn_ = true;
        return true;
    }
    void moveIn(const QString& target)
    {
        if (!tryMoveIn(target)) throw std::runtime_error("peer file name taken: " + target.toStdString());
    }

private:
    QFile file_;
    bool movedIn_ = false;
};

}  // namespace hemora::sim
