// What other screens need of the goods-in screen (frmKonsEin): the patient list hands the patient
// of an autologous unit over, the logger module reads the delivery's numbers. The screen registers
// itself while it is open; nobody touches its widgets.
#pragma once
#include <QString>

namespace hemora {

// -1 while the patient list was opened from the goods-in screen; the patient list clears it when it closes.
inline short gPatListFromKonsEin = 0;

class IGoodsInScreen {
public:
    virtual ~IGoodsInScreen() = default;

    // The open goods-in screen, or nullptr.
    static IGoodsInScreen* current() { return current_; }

    // The patient an autologous unit belongs to (Label7, Label8, Label9, Label11); an empty blood
    // group shows the screen's own blood-group entry for the unit (Picture1), any other hides it.
    virtual void setAutologousPatient(const QString& pnr, const QString& name, const QString& firstName,
                                      const QString& bloodGroup) = 0;
    // The numbers as typed, untrimmed (Txt_LSNummer, Txt_TransportNummer).
    virtual QString deliveryNoteNumber() const = 0;
    virtual QString transportNumber() const = 0;

protected:
    static void setCurrent(IGoodsInScreen* screen) { current_ = screen; }

private:
    static inline IGoodsInScreen* current_ = nullptr;
};

}  // namespace hemora
