#include "frontends/common/qt/notifier.h"

#include <QApplication>
#include <QMessageBox>

namespace frontends {

void MessageBoxNotifier::Message(const QString& text) {
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

bool MessageBoxNotifier::Ask(const QString& text) {
    return QMessageBox::question(parent_, QApplication::applicationName(), text) == QMessageBox::Yes;
}

}  // namespace frontends
