#include "frontends/common/qt/notifier.h"

#include <QApplication>
#include <QPushButton>

namespace frontends {

InformationBox::InformationBox(const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::NoButton, parent) {
    addButton("ОК", QMessageBox::AcceptRole);
}

void MessageBoxNotifier::Message(const QString& text) {
    InformationBox box(text, parent_);
    box.exec();
}

bool MessageBoxNotifier::Ask(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::NoButton, parent_);
    QPushButton* yes = box.addButton("Да", QMessageBox::YesRole);
    QPushButton* no = box.addButton("Нет", QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    question_ = &box;
    box.exec();
    question_ = nullptr;
    return box.clickedButton() == yes;
}

void MessageBoxNotifier::CancelQuestion() {
    if (question_) question_->reject();
}

}  // namespace frontends
