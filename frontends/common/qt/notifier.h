// Every message box of the window goes through one notifier, so that tests
// record what a user would see instead of blocking on a dialog.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

namespace frontends {

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Message(const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool Ask(const QString& text) = 0;
    // Takes back a question still open, as if answered no (what it asked
    // about is over).
    virtual void CancelQuestion() {}
};

// The box of a message: the text under the program's name, an "ОК" button
// and one that copies the text. The box never grows beyond the screen it
// opens on: a longer text scrolls inside it and the buttons stay in view.
// The text can be selected.
class InformationBox : public QDialog {
public:
    InformationBox(const QString& text, QWidget* parent);

    void setVisible(bool visible) override;

private:
    void FitToScreen();

    bool fitted_ = false;
    QLabel* text_;
    QScrollArea* area_;
};

// Modal message boxes over PARENT, their buttons in Russian.
class MessageBoxNotifier : public Notifier {
public:
    explicit MessageBoxNotifier(QWidget* parent = nullptr) : parent_(parent) {}
    void Message(const QString& text) override;
    bool Ask(const QString& text) override;
    void CancelQuestion() override;

private:
    QWidget* parent_;
    QPointer<QMessageBox> question_;  // the question open, if any
};

}  // namespace frontends
