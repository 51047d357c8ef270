// Standard-text pick lists for the free-text fields of the working screens. A press of the right
// mouse button in a field opens the list that belongs to it and writes the field's token into the
// list's Label1; picking an entry puts its text into the field (behind the text already there, or
// alone into an empty field) and the list closes itself 110 ms later. Entries come from the site's
// INI file of standard texts (setting INI_ANMERKUNG_PATH_UND_FILE), one section per list, else
// from the list's built-in texts. Six windows of one design; the members differ as below.
#pragma once
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;

namespace hemora {

class FormZuatzTexte : public QWidget {
    Q_OBJECT
public:
    enum class Member { Antibody, AKScreening, BGR, BGRInfo, Kreuzprobe, Verabreicht };

    // The open list of the member, or nullptr.
    static FormZuatzTexte* instance(Member member);
    // What a screen does on the right mouse button in a field: creates the list when it is not
    // open, shows it at the top left of the screen, brings it to the front and writes the token.
    static FormZuatzTexte* openFor(Member member, const QString& token);
    // The member's window name, caption and built-in texts.
    static QString windowName(Member member);
    static QString caption(Member member);
    static QStringList builtInTexts(Member member);

    ~FormZuatzTexte() override;

    Member member() const { return member_; }
    QString token() const;
    void setToken(const QString& token);  // Label1; the antibody list refills on a change
    QStringList entries() const;
    QComboBox* combo() const { return combo1_; }
    QTimer* timer() const { return timer1_; }

    void Form_Load();
    void Combo1_Click(int index);
    void Timer1_Timer();
    void Label1_Change();

private:
    explicit FormZuatzTexte(Member member);
    void fill();

    Member member_;
    QComboBox* combo1_ = nullptr;
    QLabel* label1_ = nullptr;
    QTimer* timer1_ = nullptr;
};

}  // namespace hemora
