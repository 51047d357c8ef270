// Printer roles of the running program: each of the six roles may be given another installed
// printer for this session only; nothing is stored.
#pragma once
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace hemora {

class frmdrucker2 : public QWidget {
    Q_OBJECT
public:
    explicit frmdrucker2(QWidget* parent = nullptr);

    void Form_Load();
    void pbPrinter2_Click(short Index);

    // The installed printers (default: the platform's list); tests give their own.
    static void setPrinterList(std::function<QStringList()> list);

private:
    QListWidget* list1_ = nullptr;
    std::array<QLabel*, 6> lPrinter_{};
    std::array<QLabel*, 6> lPrinterName_{};
    std::array<QPushButton*, 6> pbPrinter2_{};
};

}  // namespace hemora
