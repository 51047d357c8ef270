// A file another program collects is written beside its place under a name no peer takes
// ("~<name>.part"), and renamed into place only once it is whole. A file never moved in is removed
// when the object goes, so a failed write leaves nothing a peer could take for done. Moving it in is
// an output: it takes the release of the procedure that read what the file carries.
#pragma once
#include <QFile>
#include <QString>

#include <functional>

namespace hemora {
class Released;

class BesideFile {
public:
    BesideFile() = default;
    explicit BesideFile(const QString& finalName) { open(finalName); }
    BesideFile(const BesideFile&) = delete;
    BesideFile& operator=(const BesideFile&) = delete;
    ~BesideFile();

    // Opens the beside file for the target `finalName` (a free "~<name>[.n].part" in its folder).
    void open(const QString& finalName);
    QFile& file() { return file_; }
    QString besideName() const { return file_.fileName(); }
    // Writes all of `bytes`; a short write raises.
    void write(const QByteArray& bytes);

    // Renames the whole file to `finalName` (default: the name given to open). False when that name
    // is taken by now: the file stays beside, for a caller that tries another name.
    bool tryMoveIn(const Released& r, const QString& finalName);
    // As tryMoveIn, raising when the name is taken.
    void moveIn(const Released& r, const QString& finalName = QString());
    // Puts the file over an existing target in one rename (the caller wrote the old content and the
    // new part into it first), or moves it in where there is none.
    void replace(const Released& r, const QString& finalName = QString());
    bool movedIn() const { return movedIn_; }

private:
    void flushAndClose();
    QFile file_;
    QString target_;
    bool movedIn_ = false;
};

// Runs the making of `file` (an export, a print with its copy) and tells whether it completed and left
// the file in place, whole: only then may a row name it.
bool madeWhole(const QString& file, const std::function<void()>& making);

// Puts a whole file made under a name no peer takes (`made`) in its place in one rename, over a file
// left there that no row names any more; raises when it cannot.
void moveWholeIn(const Released& r, const QString& made, const QString& finalName);

}  // namespace hemora
