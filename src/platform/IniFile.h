// INI files of the system itself (standard texts and the like), read with the rules of the Windows
// profile functions: section and key names ignore case, the first section of a name counts, blanks
// around names and values are cut, one pair of surrounding quotes of a value is stripped, lines
// starting with ';' are comments, lines before the first section belong to none. Files are
// Windows-1252 with CR LF or LF; a UTF-16LE file with its byte-order mark is read as such.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class IniFile {
public:
    IniFile();
    // Reads the file; a missing or unreadable file reads as an empty one.
    static IniFile load(const QString& fileName);
    static IniFile parse(const QByteArray& bytes);

    // The value of `key` in `section`, or the default (without its trailing blanks) when the file,
    // the section or the key is missing. With bufferSize >= 0 the text is cut to bufferSize - 1
    // characters, as in a buffer of that size.
    QString value(const QString& section, const QString& key, const QString& defaultValue = QString(),
                  int bufferSize = -1) const;
    // The entries of `section` in file order: "key=value" (names and values trimmed, quotes kept), a
    // line without '=' as it stands; blank and comment lines left out. With bufferSize >= 0 the list
    // is cut as in a buffer of that many characters holding each entry with a NUL after it and a
    // final NUL: the last entry that does not fit completely is cut to the room that is left.
    QStringList section(const QString& section, int bufferSize = -1) const;
    // The section names in file order (a repeated section is listed again).
    QStringList sectionNames() const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

// One-call forms for code that reads a file once.
QString IniReadString(const QString& fileName, const QString& section, const QString& key,
                      const QString& defaultValue = QString(), int bufferSize = -1);
QStringList IniReadSection(const QString& fileName, const QString& section, int bufferSize = -1);

}  // namespace platform
